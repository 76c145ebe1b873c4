// The response head and body as a server may send them, through the chunk loop.
#include <algorithm>
#include <cstring>

#include "net/http_engine.h"

namespace {

// The input is split at its first three zero bytes into status text, length text, head
// and body; the body comes back in pieces whose sizes the body's own bytes choose.
class InputConnection final : public net::Connection {
 public:
  InputConnection(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string* fields[] = {&status_, &length_, &head_};
    size_t start = 0;
    for (std::string* field : fields) {
      const size_t end = text.find('\0', start);
      if (end == std::string::npos) break;
      *field = text.substr(start, end - start);
      start = end + 1;
    }
    body_ = text.substr(start);
  }
  std::string StatusText() override { return status_; }
  std::string ContentLengthText() override { return length_; }
  std::string RawHeaders() override { return head_; }
  size_t Read(char* buffer, size_t capacity) override {
    if (offset_ >= body_.size()) return 0;
    size_t count = 1 + static_cast<unsigned char>(body_[offset_]) * 97;
    count = std::min({count, capacity, body_.size() - offset_});
    std::memcpy(buffer, body_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  bool ReadFailed() const override { return false; }

 private:
  std::string status_, length_, head_, body_;
  size_t offset_ = 0;
};

// The counts only ever rise.
class RisingCounts final : public net::ProgressReceiver {
 public:
  bool OnProgress(int32_t, int32_t received, uint32_t, int32_t) override {
    if (received <= lastReceived_) __builtin_trap();
    lastReceived_ = received;
    return true;
  }

 private:
  int32_t lastReceived_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputConnection connection(data, size);
  std::string sink;
  net::StringSink memory(sink);
  std::vector<std::string> lines;
  RisingCounts progress;
  // The limit comes from the input too, so that bodies around it are explored.
  const int64_t limit = static_cast<int64_t>(size % 70000);
  const net::TransferResult result = net::RunTransfer(connection, 0, memory, {&lines, &progress, limit, nullptr});
  if (result.received != static_cast<int64_t>(sink.size())) __builtin_trap();
  if (result.received > limit) __builtin_trap();
  return 0;
}
