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
// A software list is a few kilobytes of XML; this leaves ample room.
constexpr int64_t kMaxSoftwareListBytes = 8 * 1024 * 1024;
// All attempts together: the refresh runs before the hand-off, on the quiet path with no
// window shown, so a server that trickles must not hold the hand-off back for long.
constexpr uint64_t kRefreshBudgetMs = 60000;

// One attempt; false when the list did not arrive.
bool DownloadSoftwareList(const std::string& url, net::TimeBudget& budget) {
  // Looked up on every attempt: the copy may be registered while we retry.
  std::string dir = FindInstallDir(kProductName);
  // Without a folder the destination would be the root of the current drive.
  if (dir.empty()) return false;
  return net::HttpDownload(url, dir + kSoftwareListFile, {kMaxSoftwareListBytes, &budget}) == kHttpOk;
}

}  // namespace

void RunUninstaller(const std::string& dir) {
  uint32_t ignored = 0;
  ExecuteProgram(dir + "\\" + kUninstallerName, kSilentSwitch, ignored, true, kUninstallerTimeoutMs);
}

void RefreshSoftwareList() { detail::RefreshSoftwareListWith({endpoints::SoftwareListUrl()}); }

namespace detail {

void RefreshSoftwareListWith(const RefreshSettings& settings) {
  net::TimeBudget budget(kRefreshBudgetMs);
  for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
    if (DownloadSoftwareList(settings.url, budget)) {
      WriteLog(kLogFileName, "software.xml updated");
      return;
    }
    WriteLog(kLogFileName, "update software.xml failed");
    ::Sleep(settings.pauseMs);
  }
}

}  // namespace detail
