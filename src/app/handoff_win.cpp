#include "app/handoff_win.h"

#include <string>

#include "install/lookup_win.h"
#include "install/maintenance_win.h"
#include "install/process_win.h"
#include "install/run_log_win.h"

namespace {

constexpr char kMainDownloaderSwitch[] = "/u";

HWND FindMessageWindow() { return ::FindWindowA(kMainDownloaderWindowClass, nullptr); }

// Keeps a calling GUI thread responsive during the long wait.
void DispatchPendingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

// Window handles carry 32 significant bits, sign-extended on 64-bit Windows.
int HandleAsInt(HWND window) { return static_cast<int>(reinterpret_cast<intptr_t>(window)); }

HWND WaitForMessageWindow(const detail::HandOffTimings& timings) {
  ::Sleep(timings.firstPauseMs);
  const DWORD start = ::GetTickCount();
  HWND window = nullptr;
  while (!::IsWindow(window)) {
    ::Sleep(timings.pollPauseMs);
    window = FindMessageWindow();
    DispatchPendingMessages();
    // Unsigned difference: a wrap of the tick counter does not end the wait early.
    if (::GetTickCount() - start > timings.windowWaitLimitMs) {
      WriteLog(kLogFileName, "Failed to get Tkvna_downloader_MsgWin");
      return nullptr;
    }
  }
  return window;
}

}  // namespace

bool IsMainDownloaderRunning() { return FindMessageWindow() != nullptr; }

HWND HandOff(int taskCode) { return HandOff(taskCode, FindInstalledCopy()); }

HWND HandOff(int taskCode, InstalledCopy copy) {
  return detail::HandOffWith(taskCode, std::move(copy), {}, RefreshSoftwareList);
}

namespace detail {

HWND HandOffWith(int taskCode, InstalledCopy copy, const HandOffTimings& timings, void (*refreshSoftwareList)()) {
  if (!copy.found()) return nullptr;
  refreshSoftwareList();

  WriteLog(kLogFileName, "Executing " + copy.exe);
  // A per-user program: it gets the user's rights, not ours, so that DLLs an ordinary
  // process drops beside it never run elevated.
  install::ProgramStart mainDownloader;
  mainDownloader.path = copy.exe;
  mainDownloader.parameters = kMainDownloaderSwitch;
  install::StartAsDesktopUser(std::move(mainDownloader));
  copy.held.reset();
  HWND window = WaitForMessageWindow(timings);
  if (!window) return nullptr;

  WriteLog(kLogFileName, "SendMessage " + std::to_string(HandleAsInt(window)) + ", " +
                             std::to_string(kHandOffMessage) + ", " + std::to_string(taskCode));
  // SMTO_NORMAL, like SendMessage, lets this thread serve messages sent to it meanwhile.
  // No SMTO_ABORTIFHUNG: a receiver busy starting up must still get the message.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(window, kHandOffMessage, static_cast<WPARAM>(taskCode), 0, SMTO_NORMAL,
                        timings.sendTimeoutMs, &ignored);
  return window;
}

}  // namespace detail
