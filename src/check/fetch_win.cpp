// The one place where the check calls the program's HTTP engine.
#include "check/fetch.h"

#include <windows.h>

#include "net/http_win.h"

namespace check {
namespace {

// Stops the transfer once the body has passed the limit, keeping its status, so that a
// body too large for the program shows as one.
class LimitWatch final : public net::ProgressReceiver {
 public:
  bool OnProgress(int32_t, int32_t received, uint32_t, int32_t) override {
    return static_cast<size_t>(received) < kMaxFetchBytes;
  }
};

}  // namespace

FetchResult HttpFetch(const std::string& address) {
  FetchResult result;
  net::TimeBudget time(kFetchDeadlineMs);
  const ULONGLONG started = ::GetTickCount64();
  // The engine's own limit lies a chunk further, so the watch stops the transfer first.
  const net::FetchLimits limits{static_cast<int64_t>(kMaxFetchBytes + net::kChunkSize), &time};
  LimitWatch withinLimit;
  result.status = net::HttpGet(address, result.body, limits, &withinLimit);
  const uint64_t elapsed = ::GetTickCount64() - started;
  if (result.body.size() >= kMaxFetchBytes) {
    result.body.resize(kMaxFetchBytes);
  } else if (time.exhausted()) {
    result = FetchResult{0, std::string(), "the transfer did not end within the time limit"};
  } else if (result.status == 0 && elapsed >= net::kProgressWindowMs) {
    // The engine gives up a transfer that barely moves; nothing else of it takes this long.
    result = FetchResult{0, std::string(), StalledFailure()};
    result.stalled = true;
  }
  if (result.status == 0 && result.failure.empty()) {
    result.failure = "no answer from the server, or a redirect the program does not follow";
  }
  result.elapsedMs = elapsed;
  return result;
}

}  // namespace check
