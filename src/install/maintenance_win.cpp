#include "install/maintenance_win.h"

#include <windows.h>

#include "config/endpoints.h"
#include "install/lookup_win.h"
#include "install/process_win.h"
#include "install/run_log_win.h"
#include "net/http_win.h"

namespace {

constexpr char kUninstallerName[] = "uninst.exe";
constexpr char kSilentSwitch[] = " /S";
constexpr uint32_t kUninstallerTimeoutMs = 60000;

constexpr int kRefreshAttempts = 5;
constexpr char kSoftwareListFile[] = "\\software.xml";
constexpr int32_t kHttpOk = 200;

// One attempt; false when the list did not arrive.
bool DownloadSoftwareList(const std::string& url) {
  // Looked up on every attempt: the copy may be registered while we retry.
  std::string dir = FindInstallDir(kProductName);
  // Without a folder the destination would be the root of the current drive.
  if (dir.empty()) return false;
  return net::HttpDownload(url, dir + kSoftwareListFile) == kHttpOk;
}

}  // namespace

void RunUninstaller(const std::string& dir) {
  uint32_t ignored = 0;
  ExecuteProgram(dir + "\\" + kUninstallerName, kSilentSwitch, ignored, true, kUninstallerTimeoutMs);
}

void RefreshSoftwareList() { detail::RefreshSoftwareListWith({endpoints::SoftwareListUrl()}); }

namespace detail {

void RefreshSoftwareListWith(const RefreshSettings& settings) {
  for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
    if (DownloadSoftwareList(settings.url)) {
      WriteLog(kLogFileName, "software.xml updated");
      return;
    }
    WriteLog(kLogFileName, "update software.xml failed");
    ::Sleep(settings.pauseMs);
  }
}

}  // namespace detail
