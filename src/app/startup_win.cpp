#include "app/startup_win.h"

#include <windows.h>

#include "app/game_tag_win.h"
#include "app/handoff_win.h"
#include "app/launch_decision.h"
#include "app/program_args_win.h"
#include "build_settings.h"
#include "config/remote_config_win.h"
#include "install/copy/lookup_win.h"
#include "install/copy/maintenance_win.h"
#include "install/trust/chain_warm_up_win.h"
#include "platform/run_log_win.h"

namespace app {

namespace {

LaunchFacts GatherFacts(const config::Configuration& config, const install::InstalledCopy& copy, const std::string& installedVersion,
                        const std::vector<std::string>& args) {
  LaunchFacts facts;
  facts.testUiSwitch = HasSwitch(args, "testui", EqualIgnoringCase);
  facts.copyFound = copy.found();
  facts.installedIsLatest = config.IsLatest(installedVersion);
  facts.updateForced = config.IsForcedUpdate(installedVersion);
  facts.mainDownloaderRunning = IsMainDownloaderRunning();
  facts.mustUninstall = config.MustUninstall(installedVersion);
  return facts;
}

}  // namespace

std::unique_ptr<config::Configuration> DecideLaunchPath(const std::vector<std::string>& args, net::TimeBudget& fetchBudget,
                                                const config::signed_config::TrustedKeys& trusted,
                                                std::unique_ptr<install::StagingFolder>& uninstallerFolder) {
  auto config = std::make_unique<config::Configuration>();
  // The copy's check ends on the machine's chain engine: it is made meanwhile, while the
  // fetches wait on the network and the signature's own check runs, on a thread that has
  // ended before anything is started or shown.
  install::MachineChainWarmUp chainEngine;
  if (const int32_t tagged = ReadOwnGameTag()) config->servedGame = tagged;
  for (const std::string& refusal : config::LoadRemoteConfig(*config, args, fetchBudget, trusted)) {
    platform::WriteLog(platform::kLogFileName, refusal);
  }
  // Checked once and held: the quiet path starts exactly the file whose version it read.
  install::InstalledCopy copy = install::FindInstalledCopy();
  chainEngine.Wait();
  const std::string installedVersion = copy.Version();

  const LaunchDecision decision = DecideLaunch(GatherFacts(*config, copy, installedVersion, args));
  if (decision.path == LaunchPath::kQuiet) {
    HandOff(config->servedGame, std::move(copy));
    ::ExitProcess(0);
  }
  const std::wstring dir = copy.Folder();
  copy = install::InstalledCopy();  // the uninstaller and the installer replace it
  if (decision.uninstallFirst && !dir.empty()) install::RunUninstaller(dir, uninstallerFolder);
  return config;
}

}  // namespace app
