#include "install/browser_win.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include "install/process_win.h"
#include "install/url_check.h"
#include "platform/registry_win.h"
#include "platform/text_win.h"
#include "platform/unique_handle_win.h"

namespace install {
namespace {

constexpr char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe";
constexpr char kBrowserBelowProgramFiles[] = "\\Internet Explorer\\iexplore.exe";

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR wide = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &wide))) folder = platform::Narrow(wide);
  ::CoTaskMemFree(wide);
  return folder;
}

bool ExistsAsFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when `path` lies below `folder`, compared without regard to ASCII letter case.
bool IsBelow(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
         ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.data(), static_cast<int>(folder.size()),
                          folder.data(), static_cast<int>(folder.size())) == CSTR_EQUAL;
}

// The registered path, taken only when it cannot lead anywhere an ordinary user writes.
std::string RegisteredBrowser() {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return {};
  platform::RegistryKey key(opened);
  std::string path = platform::ReadRegistryString(key.get(), nullptr);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  // Variables would be expanded from our environment, which the user controls; ".." and
  // forward slashes could step out of the folder the prefix test sees.
  if (path.find_first_of("%/\"") != std::string::npos || path.find("\\..") != std::string::npos) return {};
  const bool inProgramFiles = IsBelow(path, KnownFolder(FOLDERID_ProgramFiles)) ||
                              IsBelow(path, KnownFolder(FOLDERID_ProgramFilesX86));
  return inProgramFiles && ExistsAsFile(path) ? path : std::string();
}

}  // namespace

std::string FindBrowser() {
  const std::string registered = RegisteredBrowser();
  if (!registered.empty()) return registered;
  const std::string folder = KnownFolder(FOLDERID_ProgramFiles);
  const std::string fallback = folder.empty() ? std::string() : folder + kBrowserBelowProgramFiles;
  return !fallback.empty() && ExistsAsFile(fallback) ? fallback : std::string();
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
