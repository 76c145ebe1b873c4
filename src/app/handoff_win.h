// Handing the game's task to the main downloader: launch it with "/u", wait for its
// message window and send it the task code.
#pragma once

#include <windows.h>

#include <cstdint>

#include <string>
#include <vector>

#include "install/lookup_win.h"
#include "install/process_win.h"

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
HWND HandOff(int taskCode, InstalledCopy copy);

namespace detail {

struct HandOffTimings {
  uint32_t firstPauseMs = 100;          // after the launch
  uint32_t pollPauseMs = 100;           // before each look for the window
  uint32_t windowWaitLimitMs = 600000;  // for the window to appear
  // A receiver that never returns from the message must not hold us for ever; the
  // message stays queued for it when the wait gives up.
  uint32_t sendTimeoutMs = 30000;
};

// Finds the main downloader's message window among those of its class. A window found
// wanting is logged and skipped from then on, so a squatter is checked once.
class MainDownloaderFinder {
 public:
  // `started`, when given, is the process just started from the checked, held copy: its
  // windows are the main downloader's without a second check. The handle is held
  // meanwhile, so its process id cannot pass to another process.
  explicit MainDownloaderFinder(HANDLE started = nullptr)
      : startedProcessId_(started ? ::GetProcessId(started) : 0) {}
  HWND Find();

 private:
  [[nodiscard]] bool IsTheMainDownloader(HWND window);
  DWORD startedProcessId_;
  std::vector<HWND> passedOver_;
};

// Starts the main downloader; `process` receives the started process where it is known.
using Starter = install::StartRoute (*)(install::ProgramStart, std::string* reason, platform::KernelHandle* process);

// HandOff with its waits, its software list refresh and its start given; for tests.
HWND HandOffWith(int taskCode, InstalledCopy copy, const HandOffTimings& timings, void (*refreshSoftwareList)(),
                 Starter start = install::StartAsDesktopUser);

}  // namespace detail
