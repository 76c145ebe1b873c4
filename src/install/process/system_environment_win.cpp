#include "install/process/system_environment_win.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <utility>

#include "platform/registry_win.h"
#include "platform/unique_handle_win.h"

namespace install {
namespace {

std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = get(folder, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

void Add(std::vector<std::wstring>& entries, const wchar_t* name, const std::wstring& value) {
  if (!value.empty()) entries.push_back(std::wstring(name) + L"=" + value);
}

// Values of one machine-wide key, as the system set them for every process.
void AddFromKey(std::vector<std::wstring>& entries, const wchar_t* subKey,
                std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> names) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return;
  const platform::RegistryKey key(opened);
  for (const auto& [name, value] : names) {
    bool expandable = false;
    const std::wstring text = platform::ReadRegistryString(key.get(), value, &expandable);
    if (!expandable) Add(entries, name, text);
  }
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

const wchar_t* ArchitectureName(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return L"AMD64";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return L"ARM64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return L"x86";
    default:
      return L"";
  }
}

// What a process of our bitness is told of the processor, and, under WoW64, what the
// machine's own is.
void AddArchitecture(std::vector<std::wstring>& entries) {
  SYSTEM_INFO native = {};
  ::GetNativeSystemInfo(&native);
  SYSTEM_INFO own = {};
  ::GetSystemInfo(&own);
  Add(entries, L"PROCESSOR_ARCHITECTURE", ArchitectureName(own.wProcessorArchitecture));
  if (native.wProcessorArchitecture != own.wProcessorArchitecture)
    Add(entries, L"PROCESSOR_ARCHITEW6432", ArchitectureName(native.wProcessorArchitecture));
}

}  // namespace

std::vector<std::wstring> SystemEnvironmentEntries() {
  std::vector<std::wstring> entries;
  const std::wstring system = SystemFolder(::GetSystemDirectoryW);
  const std::wstring windows = SystemFolder(::GetSystemWindowsDirectoryW);
  if (!system.empty()) {
    Add(entries, L"ComSpec", system + L"\\cmd.exe");
    Add(entries, L"PATH", system + L";" + windows + L";" + system + L"\\Wbem");
  }
  if (!windows.empty()) {
    Add(entries, L"SystemDrive", windows.substr(0, 2));
    Add(entries, L"SystemRoot", windows);
    Add(entries, L"windir", windows);
  }
  // The key the system itself builds these entries from, in our own registry view.
  AddFromKey(entries, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
             {{L"ProgramFiles", L"ProgramFilesDir"},
              {L"ProgramFiles(x86)", L"ProgramFilesDir (x86)"},
              {L"ProgramW6432", L"ProgramW6432Dir"},
              {L"CommonProgramFiles", L"CommonFilesDir"},
              {L"CommonProgramFiles(x86)", L"CommonFilesDir (x86)"},
              {L"CommonProgramW6432", L"CommonW6432Dir"}});
  AddFromKey(entries, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
             {{L"NUMBER_OF_PROCESSORS", L"NUMBER_OF_PROCESSORS"},
              {L"OS", L"OS"},
              {L"PATHEXT", L"PATHEXT"},
              {L"PROCESSOR_IDENTIFIER", L"PROCESSOR_IDENTIFIER"},
              {L"PROCESSOR_LEVEL", L"PROCESSOR_LEVEL"},
              {L"PROCESSOR_REVISION", L"PROCESSOR_REVISION"}});
  const std::wstring programData = KnownFolder(FOLDERID_ProgramData);
  Add(entries, L"ALLUSERSPROFILE", programData);
  Add(entries, L"ProgramData", programData);
  Add(entries, L"PUBLIC", KnownFolder(FOLDERID_Public));
  AddArchitecture(entries);
  return entries;
}

std::vector<std::wstring> UserEnvironmentEntries() {
  std::vector<std::wstring> entries;
  Add(entries, L"APPDATA", KnownFolder(FOLDERID_RoamingAppData));
  Add(entries, L"LOCALAPPDATA", KnownFolder(FOLDERID_LocalAppData));
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  Add(entries, L"USERPROFILE", profile);
  if (profile.size() > 2 && profile[1] == L':') {
    Add(entries, L"HOMEDRIVE", profile.substr(0, 2));
    Add(entries, L"HOMEPATH", profile.substr(2));
  }
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD computerLength = MAX_COMPUTERNAME_LENGTH + 1;
  if (::GetComputerNameW(computer, &computerLength)) Add(entries, L"COMPUTERNAME", computer);
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) return entries;
  const platform::KernelHandle token(opened);
  BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  DWORD size = 0;
  wchar_t name[256] = {}, domain[256] = {};
  DWORD nameLength = 256, domainLength = 256;
  SID_NAME_USE kind;
  if (::GetTokenInformation(token.get(), TokenUser, user, sizeof(user), &size) &&
      ::LookupAccountSidW(nullptr, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, name, &nameLength, domain,
                          &domainLength, &kind)) {
    Add(entries, L"USERNAME", name);
    Add(entries, L"USERDOMAIN", domain);
  }
  return entries;
}

}  // namespace install
