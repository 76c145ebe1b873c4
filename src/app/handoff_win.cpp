#include "app/handoff_win.h"

#include <algorithm>
#include <string>
#include <vector>

#include "build_settings.h"
#include "install/copy/lookup_win.h"
#include "install/copy/maintenance_win.h"
#include "install/trust/trust_win.h"
#include "platform/number_digits.h"
#include "platform/run_log_win.h"
#include "platform/text_win.h"

namespace app {

namespace {

constexpr char kMainDownloaderSwitch[] = "/u";

// Keeps a calling GUI thread responsive during the long wait.
void DispatchPendingMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Window handles carry 32 significant bits, sign-extended on 64-bit Windows.
int HandleAsInt(HWND window) { return static_cast<int>(reinterpret_cast<intptr_t>(window)); }

DWORD OwnerProcessId(HWND window) {
  DWORD pid = 0;
  return ::GetWindowThreadProcessId(window, &pid) ? pid : 0;
}

// The full path of the program that runs as `pid`; empty when it cannot be learnt.
std::wstring ProcessImage(DWORD pid) {
  if (pid == 0) return {};
  const platform::KernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::vector<wchar_t> path(32768);
  DWORD size = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
  return std::wstring(path.data(), size);
}

// Finds the main downloader's message window among those of its class. A window found
// wanting is logged and skipped from then on, so a squatter is checked once.
class MainDownloaderFinder {
 public:
  // `started`, when given, is the process just started from the checked, held copy: its
  // windows are the main downloader's without a second check. The handle is held
  // meanwhile, so its process id cannot pass to another process.
  explicit MainDownloaderFinder(HANDLE started = nullptr) : startedProcessId_(started ? ::GetProcessId(started) : 0) {}
  HWND Find();

 private:
  bool IsTheMainDownloader(HWND window);
  DWORD startedProcessId_;
  std::vector<HWND> passedOver_;
};

HWND MainDownloaderFinder::Find() {
  for (HWND window = ::FindWindowExW(nullptr, nullptr, kMainDownloaderWindowClassW, nullptr); window;
       window = ::FindWindowExW(nullptr, window, kMainDownloaderWindowClassW, nullptr)) {
    if (std::find(passedOver_.begin(), passedOver_.end(), window) != passedOver_.end()) continue;
    if (IsTheMainDownloader(window)) return window;
    passedOver_.push_back(window);
  }
  return nullptr;
}

// Any process can make a window of the class: only one whose program passes the same
// check as an installed copy is the main downloader.
bool MainDownloaderFinder::IsTheMainDownloader(HWND window) {
  const DWORD owner = OwnerProcessId(window);
  if (owner != 0 && owner == startedProcessId_) return true;
  const std::wstring image = ProcessImage(owner);
  std::string reason = "its program is unknown";
  platform::FileHandle held;
  if (!image.empty() && install::OpenVerifiedProgram(image, install::BuildPublisher(), held, &reason)) return true;
  platform::WriteLog(platform::kLogFileName,
                     std::string(kMainDownloaderWindowClass) + " " + platform::SignedDecimalText(HandleAsInt(window)) +
                         " passed over: " + (image.empty() ? std::string() : platform::Narrow(image) + ": ") + reason);
  return false;
}

HWND WaitForMessageWindow(const for_tests::HandOffTimings& timings, HANDLE started) {
  ::Sleep(timings.firstPauseMs);
  const DWORD start = ::GetTickCount();
  MainDownloaderFinder finder(started);
  HWND window = nullptr;
  while (!::IsWindow(window)) {
    ::Sleep(timings.pollPauseMs);
    window = finder.Find();
    DispatchPendingMessages();
    // Unsigned difference: a wrap of the tick counter does not end the wait early.
    if (!window && ::GetTickCount() - start > timings.windowWaitLimitMs) {
      platform::WriteLog(platform::kLogFileName, "Failed to get Tkvna_downloader_MsgWin");
      return nullptr;
    }
  }
  return window;
}

void SendTask(HWND window, int taskCode, const for_tests::HandOffTimings& timings) {
  platform::WriteLog(platform::kLogFileName, "SendMessage " + platform::SignedDecimalText(HandleAsInt(window)) + ", " +
                                                 platform::DecimalText(kHandOffMessage) + ", " +
                                                 platform::SignedDecimalText(taskCode));
  // SMTO_NORMAL, like SendMessage, lets this thread serve messages sent to it meanwhile.
  // No SMTO_ABORTIFHUNG: a receiver busy starting up must still get the message.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, kHandOffMessage, static_cast<WPARAM>(taskCode), 0, SMTO_NORMAL, timings.sendTimeoutMs,
                        &ignored);
}

}  // namespace

bool IsMainDownloaderRunning() { return MainDownloaderFinder().Find() != nullptr; }

HWND HandOff(int taskCode) { return HandOff(taskCode, install::FindInstalledCopy()); }

HWND HandOff(int taskCode, install::InstalledCopy copy) {
  return for_tests::HandOffWith(taskCode, std::move(copy), {}, install::RefreshSoftwareList,
                                install::StartAsDesktopUser);
}

namespace for_tests {

HWND HandOffWith(int taskCode, install::InstalledCopy copy, const HandOffTimings& timings,
                 void (*refreshSoftwareList)(), Starter start) {
  if (!copy.found()) return nullptr;
  refreshSoftwareList();

  platform::WriteLog(platform::kLogFileName, "Executing " + platform::Narrow(copy.exe));
  // A per-user program: it gets the user's rights, not ours, so that DLLs an ordinary
  // process drops beside it never run elevated.
  install::ProgramStart mainDownloader;
  mainDownloader.path = copy.exe;
  mainDownloader.parameters = kMainDownloaderSwitch;
  mainDownloader.heldFile = copy.held.get();
  std::string reason;
  platform::KernelHandle started;  // none when the shell started it: then every window is checked
  const install::StartRoute route = start(std::move(mainDownloader), &reason, &started);
  copy.held.reset();
  HWND window = nullptr;
  if (route == install::StartRoute::kNotStarted) {
    platform::WriteLog(platform::kLogFileName, std::string(install::kMainDownloaderExe) + " not started: " + reason);
    // No window of ours can come, so there is no wait; a checked main downloader that
    // already runs still gets the game.
    window = MainDownloaderFinder().Find();
  } else {
    window = WaitForMessageWindow(timings, started.get());
  }
  if (window) SendTask(window, taskCode, timings);
  return window;
}

}  // namespace for_tests

}  // namespace app
