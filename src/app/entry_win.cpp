#include <windows.h>

#include "app/installer_worker_win.h"
#include "app/program_args_win.h"
#include "app/single_run_win.h"
#include "app/startup_win.h"
#include "build_settings.h"
#include "config/config_keys.h"
#include "install/staging/staging_folder_win.h"
#include "platform/run_log_win.h"
#include "platform/system_library_win.h"
#include "ui/application_win.h"
#include "ui/image_decoders.h"
#include "ui/progress_form_win.h"

namespace {

constexpr DWORD kShowAgainPauseMs = 1000;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything can load a DLL: the program runs elevated from a downloads folder.
  platform::RestrictDllSearchToSystem32();
  const app::SingleRun run(build::kGameNumber);
  if (!run.first()) {
    // The first run gets the player the game, or is already handing it over.
    const bool shown = ui::Application::BringOtherRunToFront();
    platform::WriteLog(platform::kLogFileName, shown ? "Already running: its window is brought to the front"
                                 : "Already running: it hands the task over");
    ::ExitProcess(0);
  }
  ui::RegisterBuiltInImageDecoders(ui::imageDecoders);

  ui::Application application(instance, build::kQuestionTitle);
  net::TimeBudget startupFetches(net::kStartupFetchBudgetMs);
  // The quiet path ends the process inside; what returns is the install path's.
  std::unique_ptr<install::StagingFolder> uninstallerFolder;
  const config::signed_config::TrustedKeys trusted = config::signed_config::ReadTrustedKeys(config::kBuildConfigKeys, config::kBuildConfigMinSerial);
  ui::ProgressForm form(application, app::DecideLaunchPath(app::ProgramArguments(), startupFetches, trusted, uninstallerFolder),
                    startupFetches, app::StartInstallerWorker);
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
    app::InstallWithoutWindow(form.config());
  }
  uninstallerFolder.reset();  // removed now that its uninstaller has had the whole run
  // A cancelled download leaves the worker mid-transfer, reading the form's
  // configuration: the process ends here, before anything it reads is destroyed.
  ::ExitProcess(0);
}
