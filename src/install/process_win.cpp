#include "install/process_win.h"

#include <vector>

#include "install/desktop_shell_win.h"
#include "platform/text_win.h"

namespace install {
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

std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = get(folder, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

bool NameIs(const wchar_t* entry, const wchar_t* name) {
  const size_t length = wcslen(name);
  return _wcsnicmp(entry, name, length) == 0 && entry[length] == L'=';
}

// Our environment with TEMP and TMP set to `tempFolder` and PATH to the system's own
// folders, as a block for CreateProcess.
std::vector<wchar_t> SealedEnvironment(const std::wstring& tempFolder) {
  std::vector<wchar_t> block;
  auto add = [&block](const std::wstring& entry) { block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1); };
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
      if (!NameIs(entry, L"TEMP") && !NameIs(entry, L"TMP") && !NameIs(entry, L"PATH")) add(entry);
    }
    ::FreeEnvironmentStringsW(strings);
  }
  const std::wstring system = SystemFolder(::GetSystemDirectoryW);
  const std::wstring windows = SystemFolder(::GetSystemWindowsDirectoryW);
  add(L"PATH=" + system + L";" + windows + L";" + system + L"\\Wbem");
  add(L"TEMP=" + tempFolder);
  add(L"TMP=" + tempFolder);
  block.push_back(L'\0');
  return block;
}

// "X:\..." or "\\server\share\...": a partial name would be completed from the current
// folder, which is the user's.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() > 3 && path[1] == L':' && path[2] == L'\\') || path.compare(0, 2, L"\\\\") == 0;
}

}  // namespace

platform::KernelHandle ExecuteProgram(const ProgramStart& start) {
  const std::wstring path = platform::Widen(start.path);
  if (!IsAbsolute(path)) return {};
  std::wstring commandLine = L"\"" + path + L"\" " + platform::Widen(start.parameters);
  const std::wstring directory = platform::Widen(start.directory);
  std::vector<wchar_t> environment;
  if (!start.sealedTempFolder.empty()) {
    const std::wstring temp = platform::Widen(start.sealedTempFolder);
    if (temp.empty()) return {};
    environment = SealedEnvironment(temp);
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = start.hidden ? SW_HIDE : SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  void* block = environment.empty() ? nullptr : environment.data();
  const wchar_t* folder = directory.empty() ? nullptr : directory.c_str();
  const BOOL started =
      start.userToken
          ? ::CreateProcessWithTokenW(start.userToken, 0, path.c_str(), &commandLine[0], flags, block, folder,
                                      &startup, &process)
          : ::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, flags, block, folder, &startup,
                             &process);
  if (!started) return {};
  ::CloseHandle(process.hThread);
  return platform::KernelHandle(process.hProcess);
}

bool WaitForProgram(HANDLE process, uint32_t timeoutMs, uint32_t& exitCode) {
  if (::WaitForSingleObject(process, timeoutMs) == WAIT_TIMEOUT) {
    exitCode = KillAndReadExitCode(process);
    return false;
  }
  DWORD code = 0;
  exitCode = ::GetExitCodeProcess(process, &code) ? code : 0;
  return true;
}

StartRoute StartAsDesktopUser(ProgramStart start) {
  const platform::KernelHandle token = DesktopUserToken();
  return StartWithDesktopToken(std::move(start), token.get());
}

StartRoute StartWithDesktopToken(ProgramStart start, HANDLE desktopToken) {
  start.userToken = desktopToken;
  if (!ExecuteProgram(start)) return StartRoute::kNotStarted;
  return desktopToken ? StartRoute::kAsDesktopUser : StartRoute::kDirect;
}

}  // namespace install
