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

// Puts `body` in place of `path` through a new file beside it, so that a reader never
// sees half a list. The new file is made, not opened, so it cannot be a planted link.
bool ReplaceFileWith(const std::string& path, const std::string& body) {
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  char partial[MAX_PATH];
  if (!::GetTempFileNameA(folder.c_str(), "pdl", 0, partial)) return false;
  bool written = false;
  {
    platform::FileHandle file(::CreateFileA(partial, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD count = 0;
    written = file && ::WriteFile(file.get(), body.data(), static_cast<DWORD>(body.size()), &count, nullptr) &&
              count == body.size();
  }
  if (written && ::MoveFileExA(partial, path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  ::DeleteFileA(partial);
  return false;
}

// One attempt; false when the list did not arrive or could not be written. The list is
// fetched with our own rights (a server's answer has no business with the user's), and
// only opening and replacing the file happens as the user, whose folder it is. With no
// user to act as, never through a link that could lead the write elsewhere.
bool DownloadSoftwareList(const std::string& url, const install::StartRightsChoice& rights, net::TimeBudget& budget) {
  // Looked up on every attempt: the copy may be registered while we retry.
  const std::string dir = FindInstallDir(kProductName);
  // Without a folder the destination would be the root of the current drive.
  if (dir.empty()) return false;
  std::string body;
  if (net::HttpGetWhole(url, body, {kMaxSoftwareListBytes, &budget}) != kHttpOk) return false;
  install::ActAsUser asUser(rights.token.get());
  if (rights.choice.rights == install::StartRights::kShellToken && !asUser.active()) return false;
  if (!asUser.active() && install::PassesThroughReparsePoint(platform::Widen(dir))) return false;
  return ReplaceFileWith(dir + kSoftwareListFile, body);
}

}  // namespace

void RunUninstaller(const std::string& dir, std::unique_ptr<install::StagingFolder>& workFolder) {
  install::ProgramStart uninstaller;
  uninstaller.path = dir + "\\" + kUninstallerName;
  platform::FileHandle held;
  std::string reason;
  // The folder is the user's: whatever lies there is run only when it is the publisher's.
  if (!install::OpenVerifiedProgram(uninstaller.path, install::BuildPublisher(), held, &reason)) {
    WriteLog(kLogFileName, std::string(kUninstallerName) + " refused: " + reason);
    return;
  }
  // It unpacks and works where only administrators can write.
  if (!workFolder) workFolder = std::make_unique<install::StagingFolder>();
  if (!workFolder->ok()) return;
  uninstaller.parameters = kSilentSwitch;
  uninstaller.directory = workFolder->path();
  uninstaller.hidden = true;
  uninstaller.sealedTempFolder = workFolder->path();
  const platform::KernelHandle process = install::ExecuteProgram(uninstaller);
  held.reset();  // an uninstaller removes its own file
  uint32_t ignored = 0;
  if (process) install::WaitForProgram(process.get(), kUninstallerTimeoutMs, ignored);
}

void RefreshSoftwareList() { detail::RefreshSoftwareListWith({endpoints::SoftwareListUrl()}); }

namespace detail {

void RefreshSoftwareListWith(const RefreshSettings& settings) {
  const install::StartRightsChoice rights = install::ChooseDesktopRights();
  // Elevated with no user to act as: the user's folder is not ours to write.
  if (rights.choice.rights == install::StartRights::kNone) {
    WriteLog(kLogFileName, std::string("software.xml not written: ") + rights.choice.reason);
    return;
  }
  net::TimeBudget budget(kRefreshBudgetMs);
  for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
    if (DownloadSoftwareList(settings.url, rights, budget)) {
      WriteLog(kLogFileName, "software.xml updated");
      return;
    }
    WriteLog(kLogFileName, "update software.xml failed");
    ::Sleep(settings.pauseMs);
  }
}

}  // namespace detail
