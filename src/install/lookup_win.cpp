#include "install/lookup_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "build_settings.h"
#include "install/desktop_shell_win.h"
#include "install/folder_rights_win.h"
#include "install/run_log_win.h"
#include "install/trust_win.h"
#include "platform/registry_win.h"
#include "platform/system_library_win.h"
#include "platform/text_win.h"
#include "platform/unique_handle_win.h"

namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kInstallLocationValue[] = "InstallLocation";

// wsprintfA writes at most 1,024 characters including the terminator.
constexpr size_t kFormatBufferSize = 1025;

bool ExistsAsFile(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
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

// Read-only on purpose: looking something up must not leave keys behind.
std::string ReadInstallLocation(const std::string& productName) {
  std::string subKey = std::string(kUninstallKey) + productName;
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &opened) != ERROR_SUCCESS)
    return {};
  platform::RegistryKey key(opened);
  std::string location = platform::ReadRegistryString(key.get(), kInstallLocationValue);
  // Even a look at a server's folder logs on to it with our identity.
  const std::string remote = location.empty() ? std::string() : install::NotOnFixedLocalDrive(platform::Widen(location));
  if (remote.empty()) return location;
  WriteLog(kLogFileName, std::string(kInstallLocationValue) + " " + location + " passed over: " + remote);
  return {};
}

}  // namespace

std::string GetFileVersionText(const std::string& path, const char* format) {
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  platform::SystemLibrary version(L"version.dll");
  auto getSize = version.Get<SizeFn>("GetFileVersionInfoSizeA");
  auto getInfo = version.Get<InfoFn>("GetFileVersionInfoA");
  auto query = version.Get<QueryFn>("VerQueryValueA");
  if (!getSize || !getInfo || !query) return {};

  DWORD handle = 0;
  DWORD size = getSize(path.c_str(), &handle);
  if (size == 0) return {};
  std::vector<char> info(size);
  if (!getInfo(path.c_str(), 0, size, info.data())) return {};
  void* block = nullptr;
  UINT blockSize = 0;
  if (!query(info.data(), "\\", &block, &blockSize) || !block || blockSize < sizeof(VS_FIXEDFILEINFO))
    return {};
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);

  char text[kFormatBufferSize];
  int length = ::wsprintfA(text, format, static_cast<int>(HIWORD(fixed->dwFileVersionMS)),
                           static_cast<int>(LOWORD(fixed->dwFileVersionMS)),
                           static_cast<int>(HIWORD(fixed->dwFileVersionLS)),
                           static_cast<int>(LOWORD(fixed->dwFileVersionLS)));
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

bool IsVistaOrLater() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  return ::GetVersionExA(&info) && info.dwMajorVersion >= 6;
}

std::string GetSpecialFolder(int csidl, bool create) {
  wchar_t wide[MAX_PATH + 1] = {};
  if (!::SHGetSpecialFolderPathW(nullptr, wide, csidl, create ? TRUE : FALSE)) return {};
  int size = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string folder(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, folder.data(), size, nullptr, nullptr);
  folder.resize(static_cast<size_t>(size - 1));
  return folder;
}

namespace {

// Where the installer puts the copy below the special folder; empty when that folder is
// unknown, as the path would then name the root of the current drive.
std::string InstallerFolder(const std::string& productName) {
  const std::string special = GetSpecialFolder(IsVistaOrLater() ? CSIDL_LOCAL_APPDATA : ProgramFilesCsidl(), false);
  return special.empty() ? std::string() : special + "\\" + kCompanyFolder + "\\" + productName;
}

struct Candidate {
  std::string folder;
  bool registered;  // named by the machine-wide uninstall entry, so possibly any user's
};

// The places a copy installed under `productName` may be, in search order.
std::vector<Candidate> CandidateFolders(const std::string& productName) {
  std::vector<Candidate> folders;
  std::string own = InstallerFolder(productName);
  if (!own.empty()) folders.push_back({std::move(own), false});
  std::string registered = ReadInstallLocation(productName);
  if (!registered.empty()) folders.push_back({std::move(registered), true});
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

std::string FindInstallDir(const std::string& productName, bool* registered) {
  const std::string candidate = InstallerFolder(productName);
  const bool own = !candidate.empty() && ExistsAsFile(candidate + "\\" + kMainDownloaderExe);
  if (registered) *registered = !own;
  return own ? candidate : ReadInstallLocation(productName);
}

std::string InstalledCopy::Folder() const {
  // The last separator is the one before the ASCII name "varari.exe", so a GBK trail
  // byte equal to "\" earlier in the path cannot be mistaken for it.
  const size_t separator = exe.find_last_of(":\\/");
  return separator == std::string::npos ? std::string() : exe.substr(0, separator + 1);
}

std::string InstalledCopy::Version() const {
  return found() ? GetFileVersionText(exe, kVersionFormat) : std::string("0");
}

InstalledCopy FindInstalledCopy() {
  InstalledCopy copy;
  for (const char* productName : {kProductName, kProductName2010}) {
    for (const Candidate& candidate : CandidateFolders(productName)) {
      const std::string path = candidate.folder + "\\" + kMainDownloaderExe;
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
      WriteLog(kLogFileName, std::string(kMainDownloaderExe) + " refused: " + reason);
    }
  }
  return copy;
}
