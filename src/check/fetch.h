// Getting a file by address, within limits, for the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/pixel_buffer.h"

namespace check {

struct FetchResult {
  int32_t status = 0;       // the HTTP status; 0 when there was no answer
  std::string body;         // at most kMaxFetchBytes
  std::string failure;      // why there was no answer
  uint64_t elapsedMs = 0;   // how long the transfer took; 0 for a file read from a folder
  bool stalled = false;     // given up as the program gives up a transfer that barely moves
  bool overBudget = false;  // not ended (or not begun) within the program's start-up minute
  // The answer came, then a wait outlasted the program's limit: status and the body so far
  // are kept, as the program keeps them for a picture; a file that must arrive whole
  // (configuration, installer) counts as not fetched.
  bool cutShort = false;
};

// One byte more than the largest file the program takes (a skin picture), so that a
// body past the program's limit shows as such, and no server can fill the memory.
inline constexpr size_t kMaxFetchBytes = static_cast<size_t>(ui::kMaxSkinFileBytes) + 1;
// A whole transfer, however slowly the server sends, ends within this time.
inline constexpr uint32_t kFetchDeadlineMs = 60000;
// Why the program would not follow a redirect from `from` to `to`, the redirect number
// `redirects` (0 for the first) of a transfer (net::JudgeRedirect); null when it would.
const char* RedirectRefusal(const std::string& from, const std::string& to, int redirects);

using Fetcher = std::function<FetchResult(const std::string& address)>;

// An HTTP GET through the platform's client, within kMaxFetchBytes and kFetchDeadlineMs.
// A transfer that moves fewer than net::kProgressFloorBytes in net::kProgressWindowMs is
// given up and marked stalled.
FetchResult HttpFetch(const std::string& address);

// Why such a transfer was given up, in the program's own limits: "fewer than 1 KiB
// arrived in 30 s", and "nothing arrived for 30 s, the program's limit for one wait".
std::string StalledFailure();
std::string WaitedTooLongFailure();

}  // namespace check
