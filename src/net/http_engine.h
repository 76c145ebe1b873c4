// The portable heart of a transfer: the chunk loop and its progress callbacks, over a
// small connection interface so that it runs against WinInet and against fakes alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "net/pacing.h"

namespace net {

// Told of each chunk as it arrives, by an object of the caller's, so that what it shows
// or counts lives with it.
class ProgressReceiver {
 public:
  // total (the whole file's length, or 0 when unknown), bytes of it held so far, start
  // tick in ms, and how many of those bytes were held before this transfer began (0
  // unless it continues an earlier one); true to go on.
  virtual bool OnProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom) = 0;

 protected:
  ~ProgressReceiver() = default;
};

// Each read asks for this many bytes.
inline constexpr size_t kChunkSize = 16184;

// An opened response: its head as text and its body in pieces.
class Connection {
 public:
  virtual std::string StatusText() = 0;         // e.g. "200"; empty when there is none
  virtual std::string ContentLengthText() = 0;  // empty when the head has none
  virtual std::string RawHeaders() = 0;         // the whole head, lines ended by CR LF
  // Reads up to `capacity` body bytes, fewer only at the body's end; 0 means the body
  // ended or the read failed, in which case ReadFailed() tells the two apart.
  virtual size_t Read(char* buffer, size_t capacity) = 0;
  virtual bool ReadFailed() const = 0;

 protected:
  ~Connection() = default;
};

// Where the body goes, chunk by chunk. Append returns false when the bytes were not kept.
class ByteSink {
 public:
  virtual bool Append(const char* data, size_t size) = 0;

 protected:
  ~ByteSink() = default;
};

// Decides, once the head is in, whether and where the body is kept: returns the number of
// bytes already held that the body continues (0 for a whole body), or -1 to read none of it.
class HeadGate {
 public:
  virtual int64_t Admit(int32_t status, int64_t announced, const std::string& head) = 0;

 protected:
  ~HeadGate() = default;
};

class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& target) : target_(target) {}
  bool Append(const char* data, size_t size) override {
    target_.append(data, size);
    return true;
  }

 private:
  std::string& target_;
};

struct TransferOptions {
  std::vector<std::string>* headerLines = nullptr;  // receives the head's lines
  ProgressReceiver* progress = nullptr;             // after each chunk; may stop the transfer
  // A longer body, announced or received, is refused: nothing past it is read.
  int64_t maxBodyBytes = std::numeric_limits<int64_t>::max();
  PaceClock* clock = nullptr;  // paces the reads; none: no pacing
  HeadGate* gate = nullptr;    // none: every body is read from its start
};

struct TransferResult {
  int32_t status = 0;       // HTTP status code, 0 when the response has none
  int64_t announced = -1;   // Content-Length, -1 when absent or not a number
  int64_t received = 0;     // body bytes delivered to the sink
  bool stopped = false;     // the progress receiver asked to stop
  bool readFailed = false;  // the body ended by a failed read
  bool sinkFailed = false;  // the sink could not keep a chunk
  bool tooLarge = false;    // the body is longer than the transfer may take
  bool refused = false;     // the gate turned the body away unread
  int64_t resumedFrom = 0;  // bytes held before this body, which continues them

  // The sink holds the whole body: nothing cut it short that the transfer can see.
  [[nodiscard]] bool Complete() const {
    return !stopped && !readFailed && !sinkFailed && !tooLarge && !refused && (announced < 0 || received >= announced);
  }
};

// The decimal value of a whole text (optional sign, then digits), or nothing when the text
// is empty, holds anything else or does not fit 64 bits.
[[nodiscard]] bool ParseDecimal(const std::string& text, int64_t& value);

// Splits a response head into its lines, dropping the empty line that ends it.
std::vector<std::string> SplitHeaderLines(const std::string& head);

// Examines the head and reads the whole body into `sink`, whatever the status unless a
// gate says otherwise: each chunk is appended and reported to the progress receiver (which
// may stop the transfer after it), and the reads keep to the chunk schedule. The body
// limit and the receiver's counts take in the bytes held before a body that continues them.
TransferResult RunTransfer(Connection& connection, uint32_t startTick, ByteSink& sink, const TransferOptions& options);

}  // namespace net
