// Handing the game's task to the main downloader: launch it with "/u", wait for its
// message window and send it the task code.
#pragma once

#include <windows.h>

#include <cstdint>

#include <string>

#include "install/copy/lookup_win.h"
#include "install/process/process_win.h"

namespace app {

inline constexpr char kMainDownloaderWindowClass[] = "Tkvna_downloader_MsgWin";
inline constexpr wchar_t kMainDownloaderWindowClassW[] = L"Tkvna_downloader_MsgWin";
inline constexpr UINT kHandOffMessage = 5108;

// True when a message window of the main downloader's class exists whose program is the
// publisher's signed main downloader; windows of other programs are passed over.
[[nodiscard]] bool IsMainDownloaderRunning();

// Launches the installed main downloader and sends its window the hand-off message
// with `taskCode`. Returns that window, or null when no copy is installed, its window did
// not appear within ten minutes, or it could not be started (a line in the run log) and
// no checked main downloader already runs: one that does gets the task at once. Only a
// copy that passes the signature check is launched, never with more rights than the
// desktop user's (see install::StartAsDesktopUser), and only a window of the process
// started from it, or one whose program passes that check, receives the task.
HWND HandOff(int taskCode);
// The same for a copy already found and checked, which is let go once started.
HWND HandOff(int taskCode, install::InstalledCopy copy);

namespace for_tests {

struct HandOffTimings {
  uint32_t firstPauseMs = 100;          // after the launch
  uint32_t pollPauseMs = 100;           // before each look for the window
  uint32_t windowWaitLimitMs = 600000;  // for the window to appear
  // A receiver that never returns from the message must not hold us for ever; the
  // message stays queued for it when the wait gives up.
  uint32_t sendTimeoutMs = 30000;
};

// Starts the main downloader; `process` receives the started process where it is known.
using Starter = install::StartRoute (*)(install::ProgramStart, std::string* reason, platform::KernelHandle* process);

// HandOff with its waits, its software list refresh and its start given; for tests.
HWND HandOffWith(int taskCode, install::InstalledCopy copy, const HandOffTimings& timings,
                 void (*refreshSoftwareList)(), Starter start = install::StartAsDesktopUser);

}  // namespace for_tests

}  // namespace app
