#include "install/copy/lookup_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "build_settings.h"
#include "install/rights/desktop_shell_win.h"
#include "install/rights/folder_rights_win.h"
#include "install/trust/trust_win.h"
#include "platform/registry_win.h"
#include "platform/run_log_win.h"
#include "platform/system_library_win.h"
#include "platform/text_win.h"
#include "platform/unique_handle_win.h"

namespace install {

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";

// wsprintfA writes at most 1,024 characters including the terminator.
constexpr size_t kFormatBufferSize = 1025;

bool ExistsAsFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The release build is a 32-bit program: a 64-bit build must look where it looks.
int ProgramFilesCsidl() {
#ifdef _WIN64
  return CSIDL_PROGRAM_FILESX86;
#else
  return CSIDL_PROGRAM_FILES;
#endif
}

// A GBK name as it is meant, then as an installer that handed its bytes to the ANSI
// functions made it here; one spelling where the system's code page is GBK's own.
std::vector<std::wstring> Spellings(const std::string& name) {
  std::vector<std::wstring> spellings{platform::Widen(name)};
  std::wstring ansi = platform::WidenAsAnsi(name);
  if (!ansi.empty() && ansi != spellings.front()) spellings.push_back(std::move(ansi));
  return spellings;
}

// Read-only on purpose: looking something up must not leave keys behind.
std::wstring ReadInstallLocation(const std::wstring& productName) {
  const std::wstring subKey = kUninstallKey + productName;
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened) !=
      ERROR_SUCCESS)
    return {};
  platform::RegistryKey key(opened);
  std::wstring location = platform::ReadRegistryString(key.get(), kInstallLocationValue);
  // Even a look at a server's folder logs on to it with our identity.
  const std::string remote = location.empty() ? std::string() : install::NotOnFixedLocalDrive(location);
  if (remote.empty()) return location;
  platform::WriteLog(platform::kLogFileName,
                     "InstallLocation " + platform::Narrow(location) + " passed over: " + remote);
  return {};
}

// The first location an uninstall entry under either spelling names.
std::wstring ReadInstallLocation(const std::vector<std::wstring>& productNames) {
  for (const std::wstring& name : productNames) {
    std::wstring location = ReadInstallLocation(name);
    if (!location.empty()) return location;
  }
  return {};
}

}  // namespace

std::string GetFileVersionText(const std::wstring& path, const char* format) {
  using SizeFn = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
  platform::SystemLibrary version(L"version.dll");
  auto getSize = version.Get<SizeFn>("GetFileVersionInfoSizeW");
  auto getInfo = version.Get<InfoFn>("GetFileVersionInfoW");
  auto query = version.Get<QueryFn>("VerQueryValueW");
  if (!getSize || !getInfo || !query) return {};

  DWORD handle = 0;
  DWORD size = getSize(path.c_str(), &handle);
  if (size == 0) return {};
  std::vector<char> info(size);
  if (!getInfo(path.c_str(), 0, size, info.data())) return {};
  void* block = nullptr;
  UINT blockSize = 0;
  if (!query(info.data(), L"\\", &block, &blockSize) || !block || blockSize < sizeof(VS_FIXEDFILEINFO)) return {};
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);

  // The template is our own GBK text: wsprintfA copies its bytes and only fills in numbers.
  char text[kFormatBufferSize];
  int length = ::wsprintfA(
      text, format, static_cast<int>(HIWORD(fixed->dwFileVersionMS)), static_cast<int>(LOWORD(fixed->dwFileVersionMS)),
      static_cast<int>(HIWORD(fixed->dwFileVersionLS)), static_cast<int>(LOWORD(fixed->dwFileVersionLS)));
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

bool IsVistaOrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  return ::GetVersionExW(&info) && info.dwMajorVersion >= 6;
}

std::wstring GetSpecialFolder(int csidl, bool create) {
  wchar_t folder[MAX_PATH + 1] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, folder, csidl, create ? TRUE : FALSE)) return {};
  return folder;
}

namespace {

// Where the installer puts the copy below the special folder, in each spelling; none
// when that folder is unknown, as the path would then name the root of the current drive.
std::vector<std::wstring> InstallerFolders(const std::string& productName) {
  const std::wstring special = GetSpecialFolder(IsVistaOrLater() ? CSIDL_LOCAL_APPDATA : ProgramFilesCsidl(), false);
  if (special.empty()) return {};
  const std::vector<std::wstring> companies = Spellings(kCompanyFolder);
  const std::vector<std::wstring> products = Spellings(productName);
  std::vector<std::wstring> folders;
  for (size_t i = 0; i < products.size(); ++i) {
    // A name in the system's spelling came with its company folder in the same one.
    const std::wstring& company = companies[i < companies.size() ? i : 0];
    folders.push_back(special + L"\\" + company + L"\\" + products[i]);
  }
  return folders;
}

struct Candidate {
  std::wstring folder;
  bool registered;  // named by the machine-wide uninstall entry, so possibly any user's
};

// The places a copy installed under `productName` may be, in search order.
std::vector<Candidate> CandidateFolders(const std::string& productName) {
  std::vector<Candidate> folders;
  for (std::wstring& own : InstallerFolders(productName)) folders.push_back({std::move(own), false});
  for (const std::wstring& name : Spellings(productName)) {
    std::wstring registered = ReadInstallLocation(name);
    if (!registered.empty()) folders.push_back({std::move(registered), true});
  }
  return folders;
}

// Why a copy in a folder named machine-wide is not taken; empty when it is. Another
// user could still change a copy in their own folder after we started it, with
// whatever rights it was given.
std::string ForeignFolderProblem(HANDLE held) {
  const install::DesktopShell shell = install::FindDesktopShell();
  if (install::FolderOwnedByAdministratorsOrUs(held, shell.token.get())) return {};
  return "its folder belongs to another user";
}

}  // namespace

std::wstring FindInstallDir(const std::string& productName, bool* registered) {
  if (registered) *registered = false;
  for (const std::wstring& own : InstallerFolders(productName)) {
    if (ExistsAsFile(own + L"\\" + kMainDownloaderExeW)) return own;
  }
  if (registered) *registered = true;
  return ReadInstallLocation(Spellings(productName));
}

std::wstring InstalledCopy::Folder() const {
  const size_t separator = exe.find_last_of(L":\\/");
  return separator == std::wstring::npos ? std::wstring() : exe.substr(0, separator + 1);
}

std::string InstalledCopy::Version() const {
  return found() ? GetFileVersionText(exe, kVersionFormat) : std::string("0");
}

InstalledCopy FindInstalledCopy() {
  InstalledCopy copy;
  for (const char* productName : {kProductName, kProductName2010}) {
    for (const Candidate& candidate : CandidateFolders(productName)) {
      const std::wstring path = candidate.folder + L"\\" + kMainDownloaderExeW;
      if (!ExistsAsFile(path)) continue;
      std::string reason;
      if (install::OpenVerifiedProgram(path, install::BuildPublisher(), copy.held, &reason)) {
        if (candidate.registered) reason = ForeignFolderProblem(copy.held.get());
        if (reason.empty()) {
          copy.exe = install::HeldProgramPath(copy.held.get(), path);
          return copy;
        }
        copy.held.reset();
      }
      // Anybody can put a file in a per-user folder: such a copy counts as none.
      platform::WriteLog(platform::kLogFileName, std::string(kMainDownloaderExe) + " refused: " + reason);
    }
  }
  return copy;
}

}  // namespace install
