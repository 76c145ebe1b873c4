// Getting a file by address, within limits, for the check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/pixel_buffer.h"

namespace check {

struct FetchResult {
  int32_t status = 0;   // the HTTP status; 0 when there was no answer
  std::string body;     // at most kMaxFetchBytes
  std::string failure;  // why there was no answer
};

// One byte more than the largest file the program takes (a skin picture), so that a
// body past the program's limit shows as such, and no server can fill the memory.
inline constexpr size_t kMaxFetchBytes = static_cast<size_t>(kMaxSkinFileBytes) + 1;
// A whole transfer, however slowly the server sends, ends within this time.
inline constexpr uint32_t kFetchDeadlineMs = 60000;

using Fetcher = std::function<FetchResult(const std::string& address)>;

// An HTTP GET through the platform's client, within kMaxFetchBytes and kFetchDeadlineMs.
FetchResult HttpFetch(const std::string& address);

}  // namespace check
