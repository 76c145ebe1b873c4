#include "install/browser/browser_win.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "install/browser/url_check.h"
#include "install/process/process_win.h"
#include "platform/registry_win.h"
#include "platform/unique_handle_win.h"

namespace install {
namespace {

constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe";
constexpr wchar_t kBrowserBelowProgramFiles[] = L"\\Internet Explorer\\iexplore.exe";

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &wide)) && wide) folder = wide;
  ::CoTaskMemFree(wide);
  return folder;
}

bool ExistsAsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when `path` lies below `folder`, compared without regard to ASCII letter case.
bool IsBelow(const std::wstring& path, const std::wstring& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 && path[folder.size()] == L'\\' &&
         ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.data(), static_cast<int>(folder.size()),
                          folder.data(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

// The registered path, taken only when it cannot lead anywhere an ordinary user writes.
std::wstring RegisteredBrowser() {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return {};
  platform::RegistryKey key(opened);
  std::wstring path = platform::ReadRegistryString(key.get(), nullptr);
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
  // Variables would be expanded from our environment, which the user controls; ".." and
  // forward slashes could step out of the folder the prefix test sees.
  if (path.find_first_of(L"%/\"") != std::wstring::npos || path.find(L"\\..") != std::wstring::npos) return {};
  const bool inProgramFiles =
      IsBelow(path, KnownFolder(FOLDERID_ProgramFiles)) || IsBelow(path, KnownFolder(FOLDERID_ProgramFilesX86));
  return inProgramFiles && ExistsAsFile(path) ? path : std::wstring();
}

}  // namespace

std::wstring FindBrowser() {
  const std::wstring registered = RegisteredBrowser();
  if (!registered.empty()) return registered;
  const std::wstring folder = KnownFolder(FOLDERID_ProgramFiles);
  const std::wstring fallback = folder.empty() ? std::wstring() : folder + kBrowserBelowProgramFiles;
  return !fallback.empty() && ExistsAsFile(fallback) ? fallback : std::wstring();
}

void OpenUrl(const std::string& url) {
  const std::string address = BrowserSafeUrl(url);
  if (address.empty()) return;
  ProgramStart browser;
  browser.path = FindBrowser();
  if (browser.path.empty()) return;
  // A safe address holds no quotes, so quoting keeps it one argument.
  browser.parameters = "\"" + address + "\"";
  StartAsDesktopUser(std::move(browser));
}

}  // namespace install
