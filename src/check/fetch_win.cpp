// The one place where the check calls the program's HTTP engine.
#include "check/fetch.h"

#include <windows.h>

#include "net/http_win.h"

namespace check {
namespace {

// Stops the transfer once the body passes the limit or the time is up.
bool WithinLimits(int32_t, int32_t received, uint32_t startTick) {
  return static_cast<size_t>(received) < kMaxFetchBytes && ::GetTickCount() - startTick < kFetchDeadlineMs;
}

}  // namespace

FetchResult HttpFetch(const std::string& address) {
  FetchResult result;
  const DWORD start = ::GetTickCount();
  result.status = net::HttpGet(address, result.body, std::string(), nullptr, WithinLimits);
  if (result.body.size() >= kMaxFetchBytes) {
    result.body.resize(kMaxFetchBytes);
  } else if (::GetTickCount() - start >= kFetchDeadlineMs) {
    result = FetchResult{0, std::string(), "the transfer did not end within the time limit"};
  }
  if (result.status == 0 && result.failure.empty()) result.failure = "no answer from the server";
  return result;
}

}  // namespace check
