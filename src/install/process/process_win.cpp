#include "install/process/process_win.h"

#include <string>
#include <vector>

#include "install/process/system_environment_win.h"
#include "install/rights/desktop_shell_win.h"
#include "install/rights/folder_rights_win.h"
#include "platform/busy_file_win.h"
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

// An environment block for CreateProcess: the system's own entries, whose we are and
// where our profile is as the system tells it, TEMP and TMP naming `tempFolder`. Nothing
// comes from our environment, which the user's registry fills.
std::vector<wchar_t> SealedEnvironment(const std::wstring& tempFolder) {
  std::vector<std::wstring> entries = SystemEnvironmentEntries();
  for (std::wstring& entry : UserEnvironmentEntries()) entries.push_back(std::move(entry));
  entries.push_back(L"TEMP=" + tempFolder);
  entries.push_back(L"TMP=" + tempFolder);
  // The system expects the block sorted by name, without regard to case: each round
  // moves the smallest entry left into it (a few dozen entries; far less code than a sort).
  std::vector<wchar_t> block;
  for (size_t left = entries.size(); left > 0; --left) {
    std::wstring* next = nullptr;
    for (std::wstring& entry : entries) {
      if (!entry.empty() && (!next || _wcsicmp(entry.c_str(), next->c_str()) < 0)) next = &entry;
    }
    block.insert(block.end(), next->c_str(), next->c_str() + next->size() + 1);
    next->clear();  // taken
  }
  block.push_back(L'\0');
  return block;
}

// "X:\..." or "\\server\share\...": a partial name would be completed from the current
// folder, which is the user's.
bool IsAbsolute(const std::wstring& path) {
  return (path.size() > 3 && path[1] == L':' && path[2] == L'\\') || path.compare(0, 2, L"\\\\") == 0;
}

// Where the started program loads its DLLs from: System32 before its own folder, nothing
// from the network, nothing written by a low-integrity process. This blunts DLL planting
// beside a program that must run from a folder the user can write.
// (The policy bits are Windows 10's; our headers declare them only for that target.)
constexpr DWORD64 kImageLoadNoRemote = 1ULL << 52;
constexpr DWORD64 kImageLoadNoLowLabel = 1ULL << 56;
constexpr DWORD64 kImageLoadPreferSystem32 = 1ULL << 60;
constexpr DWORD64 kImageLoadPolicy = kImageLoadPreferSystem32 | kImageLoadNoRemote | kImageLoadNoLowLabel;

struct CreateArgs {
  const wchar_t* path;
  wchar_t* commandLine;
  DWORD flags;
  void* environment;
  const wchar_t* folder;
  STARTUPINFOW startup;
};

// CreateProcess with the image load policy; false when the system would not take the
// policy or the start failed with it.
bool CreateWithImageLoadPolicy(CreateArgs args, PROCESS_INFORMATION& process) {
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  DWORD64 policy = kImageLoadPolicy;
  STARTUPINFOEXW extended = {};
  extended.StartupInfo = args.startup;
  extended.StartupInfo.cb = sizeof(extended);
  extended.lpAttributeList = attributes;
  const bool started =
      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_MITIGATION_POLICY, &policy, sizeof(policy),
                                  nullptr, nullptr) &&
      ::CreateProcessW(args.path, args.commandLine, nullptr, nullptr, FALSE, args.flags | EXTENDED_STARTUPINFO_PRESENT,
                       args.environment, args.folder, &extended.StartupInfo, &process);
  const DWORD error = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  ::SetLastError(error);
  return started;
}

// Systems older than the policy refuse it: there the program starts without. Any other
// failure is the program's own, and a start without the policy would only load a DLL
// planted beside it more readily.
bool CreateWithOwnRights(CreateArgs args, PROCESS_INFORMATION& process) {
  if (CreateWithImageLoadPolicy(args, process)) return true;
  if (!MayStartWithoutImageLoadPolicy(::GetLastError())) return false;
  return ::CreateProcessW(args.path, args.commandLine, nullptr, nullptr, FALSE, args.flags, args.environment,
                          args.folder, &args.startup, &process);
}

}  // namespace

platform::KernelHandle ExecuteProgram(const ProgramStart& start) {
  const std::wstring& path = start.path;
  if (!IsAbsolute(path)) return {};
  std::wstring commandLine = L"\"" + path + L"\" " + platform::Widen(start.parameters);
  const std::wstring& directory = start.directory;
  std::vector<wchar_t> environment;
  if (!start.sealedTempFolder.empty()) environment = SealedEnvironment(start.sealedTempFolder);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = start.hidden ? SW_HIDE : SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT;
  void* block = environment.empty() ? nullptr : environment.data();
  const wchar_t* folder = directory.empty() ? nullptr : directory.c_str();
  const bool started = platform::RetryWhileBusy([&] {
    return start.userToken
               ? ::CreateProcessWithTokenW(start.userToken, 0, path.c_str(), &commandLine[0], flags, block, folder,
                                           &startup, &process) != FALSE
               : CreateWithOwnRights({path.c_str(), &commandLine[0], flags, block, folder, startup}, process);
  });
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

StartRoute StartAsDesktopUser(ProgramStart start, std::string* reason, platform::KernelHandle* process) {
  HANDLE held = start.heldFile;
  return StartForUse(std::move(start), ProgramUse::kUserProgram, held, reason, process);
}

StartRoute StartForUse(ProgramStart start, ProgramUse use, HANDLE heldFile, std::string* reason,
                       platform::KernelHandle* process) {
  const StartRightsChoice rights =
      ChooseDesktopRights(use, heldFile ? WritersOfFolderOf(heldFile) : FolderWriters::kOthers);
  return StartWithRights(std::move(start), rights.choice, rights.token.get(), reason, StartThroughShell, process);
}

StartRoute StartWithRights(ProgramStart start, const RightsChoice& choice, HANDLE shellToken, std::string* reason,
                           ShellStarter throughShell, platform::KernelHandle* process) {
  auto refuse = [reason](const std::string& why) {
    if (reason) *reason = why;
    return StartRoute::kNotStarted;
  };
  auto keep = [process](platform::KernelHandle started) {
    if (process) *process = std::move(started);
  };
  if (choice.rights == StartRights::kNone) return refuse(choice.reason);
  if (choice.rights == StartRights::kOwn) {
    start.userToken = nullptr;
    platform::KernelHandle started = ExecuteProgram(start);
    if (!started) return refuse("start failed (" + platform::DescribeFileError(::GetLastError()) + ")");
    keep(std::move(started));
    return StartRoute::kDirect;
  }
  start.userToken = shellToken;
  platform::KernelHandle started = ExecuteProgram(start);
  if (started) {
    keep(std::move(started));
    return StartRoute::kAsDesktopUser;
  }
  const DWORD error = ::GetLastError();
  if (ShellStartsInstead(choice, error) && throughShell &&
      throughShell(start.path, platform::Widen(start.parameters), start.directory,
                   start.hidden ? SW_HIDE : SW_SHOWNORMAL))
    return StartRoute::kThroughShell;
  return refuse("start failed (" + platform::DescribeFileError(error) + ")");
}

}  // namespace install
