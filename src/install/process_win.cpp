#include "install/process_win.h"

#include <windows.h>
#include <shellapi.h>

#include "install/url_check.h"
#include "platform/unique_handle_win.h"

namespace {

// TerminateProcess only starts the end of a process; this bounds the wait for it.
constexpr DWORD kTerminationWaitMs = 10000;

// Kills `process` and reads its exit code once it has really ended. A program that
// ended on its own just before the kill keeps its own code.
uint32_t KillAndReadExitCode(HANDLE process) {
  ::TerminateProcess(process, kKilledExitCode);
  ::WaitForSingleObject(process, kTerminationWaitMs);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE) return kKilledExitCode;
  return code;
}

}  // namespace

bool ExecuteProgram(const std::string& file, const std::string& params, uint32_t& exitCode, bool hidden,
                    uint32_t timeoutMs) {
  SHELLEXECUTEINFOA request = {};
  request.cbSize = sizeof(request);
  request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  request.lpFile = file.c_str();
  request.lpParameters = params.c_str();
  request.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;

  exitCode = 0;
  if (!::ShellExecuteExA(&request)) return false;
  platform::KernelHandle process(request.hProcess);
  // Started by a shell mechanism that gives no process: nothing to wait for.
  if (timeoutMs == 0 || !process) return true;

  if (::WaitForSingleObject(process.get(), timeoutMs) == WAIT_TIMEOUT) {
    exitCode = KillAndReadExitCode(process.get());
    return false;
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(process.get(), &code)) exitCode = code;
  return true;
}

bool StartProgram(const std::string& file, const std::string& params) {
  uint32_t ignored = 0;
  return ExecuteProgram(file, params, ignored, false, 0);
}

void OpenUrl(const std::string& url) {
  std::string address = BrowserSafeUrl(url);
  if (!address.empty()) StartProgram("iexplore.exe", address);
}
