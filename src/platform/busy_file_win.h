// Security suites hold a new executable while they scan it: opening, renaming or starting
// it then fails with a sharing violation or access denied for a moment. Such a failure is
// tried again for a while before it counts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/number_digits.h"

namespace platform {

inline constexpr uint32_t kBusyFileWaitMs = 10000;
inline constexpr uint32_t kBusyFilePauseMs = 250;

inline bool IsBusyFileError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

// Calls `attempt` (returning true on success, the cause in GetLastError otherwise) until it
// succeeds, fails for another cause, or `limitMs` have passed. The last cause stays in
// GetLastError.
template <typename Attempt>
[[nodiscard]] bool RetryWhileBusy(Attempt attempt, uint32_t limitMs = kBusyFileWaitMs) {
  const DWORD start = ::GetTickCount();
  while (!attempt()) {
    const DWORD error = ::GetLastError();
    // Unsigned difference: a wrap of the tick counter does not end the wait early.
    if (!IsBusyFileError(error) || ::GetTickCount() - start >= limitMs) {
      ::SetLastError(error);
      return false;
    }
    ::Sleep(kBusyFilePauseMs);
  }
  return true;
}

// "error N", with the wait said when it was one that is tried again.
inline std::string DescribeFileError(DWORD error) {
  std::string text = "error " + platform::DecimalText(error);
  if (IsBusyFileError(error)) text += ", tried for " + platform::DecimalText(kBusyFileWaitMs / 1000) + " s";
  return text;
}

}  // namespace platform
