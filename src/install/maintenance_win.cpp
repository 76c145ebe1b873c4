#include "install/maintenance_win.h"

#include <windows.h>

#include "build_settings.h"
#include "config/endpoints.h"
#include "install/desktop_shell_win.h"
#include "install/lookup_win.h"
#include "install/process_win.h"
#include "install/run_log_win.h"
#include "install/staging_folder_win.h"
#include "install/trust_win.h"
#include "net/http_win.h"
#include "platform/text_win.h"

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

// One attempt; false when the list did not arrive. The folder is the user's, so the
// file is written with the user's rights where a desktop shell gives them; without
// them, never through a link that could lead the write elsewhere.
bool DownloadSoftwareList(const std::string& url, HANDLE user, net::TimeBudget& budget) {
  // Looked up on every attempt: the copy may be registered while we retry.
  const std::string dir = FindInstallDir(kProductName);
  // Without a folder the destination would be the root of the current drive.
  if (dir.empty()) return false;
  install::ActAsUser asUser(user);
  if (!asUser.active() && install::PassesThroughReparsePoint(platform::Widen(dir))) return false;
  return net::HttpDownload(url, dir + kSoftwareListFile, {kMaxSoftwareListBytes, &budget}) == kHttpOk;
}

}  // namespace

void RunUninstaller(const std::string& dir) {
  install::ProgramStart uninstaller;
  uninstaller.path = dir + "\\" + kUninstallerName;
  platform::FileHandle held;
  std::string reason;
  // The folder is the user's: whatever lies there is run only when it is the publisher's.
  if (!install::OpenVerifiedProgram(uninstaller.path, build::kPublisher, held, &reason)) {
    WriteLog(kLogFileName, std::string(kUninstallerName) + " refused: " + reason);
    return;
  }
  // It unpacks and works where only administrators can write.
  install::StagingFolder staging;
  if (!staging.ok()) return;
  uninstaller.parameters = kSilentSwitch;
  uninstaller.directory = staging.path();
  uninstaller.hidden = true;
  uninstaller.sealedTempFolder = staging.path();
  const platform::KernelHandle process = install::ExecuteProgram(uninstaller);
  held.reset();  // an uninstaller removes its own file
  uint32_t ignored = 0;
  if (process) install::WaitForProgram(process.get(), kUninstallerTimeoutMs, ignored);
}

void RefreshSoftwareList() { detail::RefreshSoftwareListWith({endpoints::SoftwareListUrl()}); }

namespace detail {

void RefreshSoftwareListWith(const RefreshSettings& settings) {
  net::TimeBudget budget(kRefreshBudgetMs);
  const platform::KernelHandle user = install::DesktopUserToken();
  for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
    if (DownloadSoftwareList(settings.url, user.get(), budget)) {
      WriteLog(kLogFileName, "software.xml updated");
      return;
    }
    WriteLog(kLogFileName, "update software.xml failed");
    ::Sleep(settings.pauseMs);
  }
}

}  // namespace detail
