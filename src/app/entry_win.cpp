#include <windows.h>

#include "app/handoff_win.h"
#include "app/installer_worker_win.h"
#include "app/program_args_win.h"
#include "app/single_run_win.h"
#include "app/startup_win.h"
#include "build_settings.h"
#include "config/config_keys.h"
#include "install/maintenance_win.h"
#include "install/run_log_win.h"
#include "install/staging_folder_win.h"
#include "platform/system_library_win.h"
#include "ui/application_win.h"
#include "ui/image_decoders.h"
#include "ui/progress_form_win.h"

namespace {

constexpr DWORD kShowAgainPauseMs = 1000;

// The first run gets the player the game, or is already handing it over.
[[noreturn]] void LeaveItToTheFirstRun() {
  const bool shown = Application::BringOtherRunToFront();
  WriteLog(kLogFileName, shown ? "Already running: its window is brought to the front"
                               : "Already running: it hands the task over");
  ::ExitProcess(0);
}

// Shows the window, which starts the work, and runs until the work or the player ends it.
void ShowProgressUntilDone(Application& application, ProgressForm& form) {
  bool shown = form.Show();
  if (!shown) {
    ::Sleep(kShowAgainPauseMs);  // a desktop still coming up, say
    shown = form.Show();
  }
  if (shown || form.workStarted()) {
    application.Run();
  } else {
    // The player still gets the game; only the progress goes unseen.
    WriteLog(kLogFileName, "The window could not be shown: installing without it");
    InstallWithoutWindow(form.config(), form.display());
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL: the program runs elevated from a downloads folder.
  platform::RestrictDllSearchToSystem32();
  const SingleRun run(build::kGameNumber);
  if (!run.first()) LeaveItToTheFirstRun();

  Application application(instance, build::kQuestionTitle);
  net::TimeBudget startupFetches(net::kStartupFetchBudgetMs);
  const signed_config::TrustedKeys trusted = signed_config::ReadTrustedKeys(kBuildConfigKeys, kBuildConfigMinSerial);
  const std::vector<std::string> args = ProgramArguments();
  StartupFindings found = LoadConfigurationAndFindCopy(args, startupFetches, trusted);
  const LaunchDecision decision = ChooseLaunchPath(found, args);
  if (decision.path == LaunchPath::kQuiet) {
    HandOff(found.config->servedGame, std::move(found.copy));
    ::ExitProcess(0);
  }

  const std::wstring oldCopyFolder = found.copy.Folder();
  found.copy = InstalledCopy();  // the uninstaller and the installer replace it
  std::unique_ptr<install::StagingFolder> uninstallerFolder;  // kept while the uninstaller may run
  if (decision.uninstallFirst && !oldCopyFolder.empty()) RunUninstaller(oldCopyFolder, uninstallerFolder);
  ImageDecoderList pictureDecoders;
  RegisterBuiltInImageDecoders(pictureDecoders);
  ProgressForm form(application, std::move(found.config), startupFetches, pictureDecoders, StartInstallerWorker);
  ShowProgressUntilDone(application, form);
  uninstallerFolder.reset();  // removed now that its uninstaller has had the whole run
  // A cancelled download leaves the worker mid-transfer, reading the form's
  // configuration: the process ends here, before anything it reads is destroyed.
  ::ExitProcess(0);
}
