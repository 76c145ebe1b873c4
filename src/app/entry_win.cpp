#include <windows.h>

#include "app/handoff_win.h"
#include "app/installer_worker_win.h"
#include "app/program_args_win.h"
#include "app/single_run_win.h"
#include "app/startup_win.h"
#include "build_settings.h"
#include "config/config_keys.h"
#include "install/copy/maintenance_win.h"
#include "install/staging/staging_folder_win.h"
#include "platform/run_log_win.h"
#include "platform/system_library_win.h"
#include "ui/application_win.h"
#include "ui/image_decoders.h"
#include "ui/progress_form_win.h"

namespace {

constexpr DWORD kShowAgainPauseMs = 1000;

// The first run gets the player the game, or is already handing it over.
[[noreturn]] void LeaveItToTheFirstRun() {
  const bool shown = ui::Application::BringOtherRunToFront();
  platform::WriteLog(platform::kLogFileName, shown ? "Already running: its window is brought to the front"
                                                   : "Already running: it hands the task over");
  ::ExitProcess(0);
}

// Shows the window, which starts the work, and runs until the work or the player ends it.
void ShowProgressUntilDone(ui::Application& application, ui::ProgressForm& form) {
  bool shown = form.Show();
  if (!shown) {
    ::Sleep(kShowAgainPauseMs);  // a desktop still coming up, say
    shown = form.Show();
  }
  if (shown || form.workStarted()) {
    application.Run();
  } else {
    // The player still gets the game; only the progress goes unseen.
    platform::WriteLog(platform::kLogFileName, "The window could not be shown: installing without it");
    app::InstallWithoutWindow(form.config(), form.display());
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL: the program runs elevated from a downloads folder.
  platform::RestrictDllSearchToSystem32();
  const app::SingleRun run(build::kGameNumber);
  if (!run.first()) LeaveItToTheFirstRun();

  ui::Application application(instance, build::kQuestionTitle);
  net::TimeBudget startupFetches(net::kStartupFetchBudgetMs);
  const config::signed_config::TrustedKeys trusted =
      config::signed_config::ReadTrustedKeys(config::kBuildConfigKeys, config::kBuildConfigMinSerial);
  const std::vector<std::string> args = app::ProgramArguments();
  app::StartupFindings found = app::LoadConfigurationAndFindCopy(args, startupFetches, trusted);
  const app::LaunchDecision decision = app::ChooseLaunchPath(found, args);
  if (decision.path == app::LaunchPath::kQuiet) {
    app::HandOff(found.config->servedGame, std::move(found.copy));
    ::ExitProcess(0);
  }

  const std::wstring oldCopyFolder = found.copy.Folder();
  found.copy = install::InstalledCopy();                      // the uninstaller and the installer replace it
  std::unique_ptr<install::StagingFolder> uninstallerFolder;  // kept while the uninstaller may run
  if (decision.uninstallFirst && !oldCopyFolder.empty()) install::RunUninstaller(oldCopyFolder, uninstallerFolder);
  ui::ImageDecoderList pictureDecoders;
  ui::RegisterBuiltInImageDecoders(pictureDecoders);
  ui::ProgressForm form(application, std::move(found.config), startupFetches, pictureDecoders,
                        app::StartInstallerWorker);
  ShowProgressUntilDone(application, form);
  uninstallerFolder.reset();  // removed now that its uninstaller has had the whole run
  // A cancelled download leaves the worker mid-transfer, reading the form's
  // configuration: the process ends here, before anything it reads is destroyed.
  ::ExitProcess(0);
}
