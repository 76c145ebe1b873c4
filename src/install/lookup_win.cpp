#include "install/lookup_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/system_library_win.h"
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

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// A string value as stored, cut at its first zero (a terminator may be missing);
// empty for a value of another type or one that cannot be read.
std::string ReadStringValue(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  LONG status = ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two reads; try again with the new size a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (status != ERROR_SUCCESS || !IsStringType(type)) return {};
    std::string data(size, '\0');
    status = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || !IsStringType(type)) return {};
    data.resize(size < data.size() ? size : data.size());
    size_t end = data.find('\0');
    if (end != std::string::npos) data.resize(end);
    return data;
  }
  return {};
}

// Read-only on purpose: looking something up must not leave keys behind.
std::string ReadInstallLocation(const std::string& productName) {
  std::string subKey = std::string(kUninstallKey) + productName;
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &opened) != ERROR_SUCCESS)
    return {};
  platform::RegistryKey key(opened);
  return ReadStringValue(key.get(), kInstallLocationValue);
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

std::string FindInstallDir(const std::string& productName) {
  std::string folder = GetSpecialFolder(IsVistaOrLater() ? CSIDL_LOCAL_APPDATA : ProgramFilesCsidl(), false);
  // Without the folder the candidate would name the root of the current drive.
  if (!folder.empty()) {
    std::string candidate = folder + "\\" + kCompanyFolder + "\\" + productName;
    if (ExistsAsFile(candidate + "\\" + kMainDownloaderExe)) return candidate;
  }
  return ReadInstallLocation(productName);
}

std::string FindMainDownloaderExe() {
  for (const char* productName : {kProductName, kProductName2010}) {
    std::string dir = FindInstallDir(productName);
    if (dir.empty()) continue;
    std::string path = dir + "\\" + kMainDownloaderExe;
    if (ExistsAsFile(path)) return path;
  }
  return {};
}

std::string GetInstalledVersion() {
  std::string path = FindMainDownloaderExe();
  return path.empty() ? std::string("0") : GetFileVersionText(path, kVersionFormat);
}

std::string GetMainDownloaderDir() {
  std::string path = FindMainDownloaderExe();
  // The last separator is the one before the ASCII name "varari.exe", so a GBK trail
  // byte equal to "\" earlier in the path cannot be mistaken for it.
  size_t separator = path.find_last_of(":\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}
