#include "app/startup_win.h"

#include "app/game_tag_win.h"
#include "app/handoff_win.h"
#include "app/program_args_win.h"
#include "config/remote_config_win.h"
#include "install/copy/lookup_win.h"
#include "install/trust/chain_warm_up_win.h"
#include "platform/run_log_win.h"

namespace app {

StartupFindings LoadConfigurationAndFindCopy(const std::vector<std::string>& args, net::TimeBudget& fetchBudget,
                                             const config::signed_config::TrustedKeys& trusted) {
  StartupFindings found{std::make_unique<config::Configuration>(), install::InstalledCopy()};
  config::Configuration& config = *found.config;
  // The copy's check ends on the machine's chain engine: it is made meanwhile, while the
  // fetches wait on the network and the signature's own check runs, on a thread that has
  // ended before anything is started or shown.
  install::MachineChainWarmUp chainEngine;
  if (const int32_t tagged = ReadOwnGameTag()) config.servedGame = tagged;
  for (const std::string& refusal : config::LoadRemoteConfig(config, args, fetchBudget, trusted)) {
    platform::WriteLog(platform::kLogFileName, refusal);
  }
  found.copy = install::FindInstalledCopy();
  chainEngine.Wait();
  return found;
}

LaunchDecision ChooseLaunchPath(const StartupFindings& found, const std::vector<std::string>& args) {
  const config::Configuration& config = *found.config;
  const std::string installedVersion = found.copy.Version();
  LaunchFacts facts;
  facts.testUiSwitch = HasSwitch(args, "testui", EqualIgnoringCase);
  facts.copyFound = found.copy.found();
  facts.installedIsLatest = config.IsLatest(installedVersion);
  facts.updateForced = config.IsForcedUpdate(installedVersion);
  facts.mainDownloaderRunning = IsMainDownloaderRunning();
  facts.mustUninstall = config.MustUninstall(installedVersion);
  return DecideLaunch(facts);
}

}  // namespace app
