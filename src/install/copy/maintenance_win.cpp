#include "install/copy/maintenance_win.h"

#include <windows.h>

#include "build_settings.h"
#include "config/endpoints.h"
#include "install/copy/lookup_win.h"
#include "install/copy/pinned_folder_win.h"
#include "install/process/process_win.h"
#include "install/rights/desktop_shell_win.h"
#include "install/rights/folder_rights_win.h"
#include "install/staging/staging_folder_win.h"
#include "install/trust/trust_win.h"
#include "net/http_win.h"
#include "platform/run_log_win.h"

namespace install {

namespace {

constexpr char kUninstallerName[] = "uninst.exe";
constexpr wchar_t kUninstallerNameW[] = L"uninst.exe";
constexpr char kSilentSwitch[] = " /S";
constexpr uint32_t kUninstallerTimeoutMs = 60000;

constexpr int kRefreshAttempts = 5;
constexpr wchar_t kSoftwareListFile[] = L"software.xml";
constexpr int32_t kHttpOk = 200;
// A software list is a few kilobytes of XML; this leaves ample room.
constexpr int64_t kMaxSoftwareListBytes = 8 * 1024 * 1024;
// All attempts together: the refresh runs before the hand-off, on the quiet path with no
// window shown, so a server that trickles must not hold the hand-off back for long.
constexpr uint64_t kRefreshBudgetMs = 60000;

enum class Attempt { kWritten, kFailed, kRefused };

// A copy installed for the machine, or in our own profile while another user is at the
// desktop: a folder the desktop's user cannot write takes the list with our own rights,
// held as judged.
bool OpenFolderWithOurRights(const std::wstring& dir, install::StartRightsChoice& rights,
                             platform::FileHandle& folder) {
  const install::FolderWriters writers = install::OpenFolderToWrite(dir, false, folder).empty() && folder
                                             ? install::WritersOfFolder(folder.get())
                                             : install::FolderWriters::kOthers;
  if (writers != install::FolderWriters::kOthers) {
    rights = install::ChooseDesktopRights(install::ProgramUse::kAdminTask, writers);
    if (rights.choice.rights == install::StartRights::kOwn) return true;
  }
  folder.reset();
  return false;
}

// Holds the folder `dir` open for writing as whoever may write it, naming them in
// `rights`; returns why it is not the list's to write into, or empty (with `folder` empty
// where it could not be opened). As the user, a link is the user's own business; with our
// rights the folder must be no link. A folder the machine-wide entry names must be ours,
// the desktop user's or an administrator's: another user's could be changed by them after
// we looked.
std::string OpenListFolder(const std::wstring& dir, bool registered, install::StartRightsChoice& rights,
                           platform::FileHandle& folder) {
  if (OpenFolderWithOurRights(dir, rights, folder)) return {};
  rights = install::ChooseDesktopRights(install::ProgramUse::kUserProgram);
  // Elevated with no user to act as: the user's folder is not ours to write.
  if (rights.choice.rights == install::StartRights::kNone) return rights.choice.reason;
  install::ActAsUser asUser(rights.token.get());
  if (rights.choice.rights != install::StartRights::kOwn && !asUser.active()) return "cannot act as the desktop's user";
  std::string problem = install::OpenFolderToWrite(dir, asUser.active(), folder);
  if (problem.empty() && folder && registered && !install::OwnedByAdministratorsOrUs(folder.get(), rights.token.get()))
    problem = "its folder belongs to another user";
  if (!problem.empty()) folder.reset();
  return problem;
}

// One attempt. The list is fetched with our own rights (a server's answer has no business
// with the user's); the file is made and replaced in the held folder as the user whose
// folder it is, where there is one.
Attempt DownloadSoftwareList(const std::string& url, net::TimeBudget& budget, std::string& refusal) {
  // Looked up on every attempt: the copy may be registered while we retry.
  bool registered = false;
  const std::wstring dir = FindInstallDir(kProductName, &registered);
  // Without a folder the destination would be the root of the current drive.
  if (dir.empty()) return Attempt::kFailed;
  platform::FileHandle folder;
  install::StartRightsChoice rights;
  refusal = OpenListFolder(dir, registered, rights, folder);
  if (!refusal.empty()) return Attempt::kRefused;
  if (!folder) return Attempt::kFailed;
  std::string body;
  if (net::HttpGetWhole(url, body, {kMaxSoftwareListBytes, &budget}) != kHttpOk) return Attempt::kFailed;
  install::ActAsUser asUser(rights.token.get());
  if (rights.choice.rights != install::StartRights::kOwn && !asUser.active()) return Attempt::kFailed;
  return install::ReplaceFileIn(folder.get(), kSoftwareListFile, body) ? Attempt::kWritten : Attempt::kFailed;
}

}  // namespace

void RunUninstaller(const std::wstring& dir, std::unique_ptr<install::StagingFolder>& workFolder) {
  install::ProgramStart uninstaller;
  uninstaller.path = dir + L"\\" + kUninstallerNameW;
  platform::FileHandle held;
  std::string reason;
  // The folder is the user's: whatever lies there is run only when it is the publisher's.
  if (!install::OpenVerifiedProgram(uninstaller.path, install::BuildPublisher(), held, &reason)) {
    platform::WriteLog(platform::kLogFileName, std::string(kUninstallerName) + " refused: " + reason);
    return;
  }
  uninstaller.path = install::HeldProgramPath(held.get(), uninstaller.path);
  uninstaller.parameters = kSilentSwitch;
  uninstaller.hidden = true;
  const install::StartRightsChoice rights =
      install::ChooseDesktopRights(install::ProgramUse::kAdminTask, install::WritersOfFolderOf(held.get()));
  if (rights.choice.rights == install::StartRights::kOwn) {
    // With our rights it unpacks and works only where only administrators can write.
    if (!workFolder) workFolder = std::make_unique<install::StagingFolder>();
    if (!workFolder->ok()) return;
    uninstaller.directory = workFolder->path();
    uninstaller.sealedTempFolder = workFolder->path();
  } else {
    // As the desktop's user it works in that user's own environment and its own folder.
    uninstaller.directory = dir;
  }
  platform::KernelHandle process;
  install::StartWithRights(std::move(uninstaller), rights.choice, rights.token.get(), &reason,
                           install::StartThroughShell, &process);
  held.reset();  // an uninstaller removes its own file
  if (!process && !reason.empty())
    platform::WriteLog(platform::kLogFileName, std::string(kUninstallerName) + " not started: " + reason);
  uint32_t ignored = 0;
  if (process) install::WaitForProgram(process.get(), kUninstallerTimeoutMs, ignored);
}

void RefreshSoftwareList() { for_tests::RefreshSoftwareListWith({config::endpoints::SoftwareListUrl()}); }

namespace for_tests {

void RefreshSoftwareListWith(const RefreshSettings& settings) {
  net::TimeBudget budget(kRefreshBudgetMs);
  for (int attempt = 0; attempt < kRefreshAttempts; ++attempt) {
    std::string refusal;
    const Attempt outcome = DownloadSoftwareList(settings.url, budget, refusal);
    if (outcome == Attempt::kWritten) {
      platform::WriteLog(platform::kLogFileName, "software.xml updated");
      return;
    }
    // A folder refused stays refused: asking the server again would change nothing.
    if (outcome == Attempt::kRefused) {
      platform::WriteLog(platform::kLogFileName, "software.xml not written: " + refusal);
      return;
    }
    platform::WriteLog(platform::kLogFileName, "update software.xml failed");
    ::Sleep(settings.pauseMs);
  }
}

}  // namespace for_tests

}  // namespace install
