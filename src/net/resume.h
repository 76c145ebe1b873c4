// Continuing a cut-short download where it stopped. A range request is only safe when the
// server can tell that its file is still the one whose first bytes are held, so the rest
// is asked for with If-Range and the answer is checked against what the first answer
// said; anything that does not fit starts the body over or fails the transfer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

// The value of the first field `name` (any letter case) in a response head, without the
// blanks around it; empty when the head has no such field.
std::string HeaderValue(const std::string& head, std::string_view name);

// What proves that a later answer is the same file: the strong ETag, else, where the head
// has no ETag at all, Last-Modified. A weak ETag cannot be used with If-Range, nor a date
// beside it; empty then, when the head has neither, or when the value holds a control byte.
std::string ResumeValidator(const std::string& head);

// "bytes first-last/total" of a 206 answer.
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = 0;
};
[[nodiscard]] bool ParseContentRange(const std::string& text, ContentRange& range);

// The bytes of one address's body that earlier transfers kept, and how the next answer
// continues them. Used as: Request() for the extra request headers, Admit() on the
// answer's head, Ended() once its body has been read.
class ResumePoint {
 public:
  // Bytes held from earlier transfers; the next body continues at this offset.
  int64_t held() const { return held_; }

  // Extra header lines (each ended by CR LF) for the next request: a range request when
  // bytes are held, else none.
  std::string Request();

  // Where the answer's body goes, or kRefused when it cannot be used: the body is not
  // read, and the held bytes are forgotten when the answer shows they are no longer valid.
  static constexpr int64_t kRefused = -1;
  // Returns the offset at which the body is written: 0 (a whole body; the held bytes are
  // dropped) or held() (the rest of the held bytes).
  int64_t Admit(int32_t status, int64_t announced, const std::string& head);

  // Whether the admitted body, `received` bytes of it, makes the file whole: the rest of a
  // held file must reach the file's end; a whole body is whole when its transfer was
  // `complete`.
  [[nodiscard]] bool Whole(int64_t received, bool complete) const;

  // After the admitted body: `received` of its bytes were kept; `whole` tells whether the
  // file is now complete. What is kept for the next request is decided here: only bytes
  // that a validator and a known length can continue.
  void Ended(int64_t received, bool whole);

  void Forget();

 private:
  int64_t held_ = 0;
  int64_t total_ = -1;     // length of the whole file as its first answer announced
  std::string validator_;  // what If-Range carries
  bool ranged_ = false;    // the last request asked for the rest
  int64_t offset_ = 0;     // where the admitted body started
};

}  // namespace net
