// Start-up before the window: load the configuration, find the installed copy, and choose
// between handing the task over at once (the quiet path) and installing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/launch_decision.h"
#include "config/config_keys.h"
#include "config/configuration.h"
#include "install/copy/lookup_win.h"
#include "net/transfer_watch.h"

namespace app {

// What start-up found before it chooses a path.
struct StartupFindings {
  std::unique_ptr<config::Configuration> config;
  // Checked once and held: the quiet path starts exactly the file whose version was read.
  install::InstalledCopy copy;
};

// Loads the configuration (its fetches within `fetchBudget`, only files that `trusted`
// accepts, each refusal a line in the run log) and finds the installed copy.
StartupFindings LoadConfigurationAndFindCopy(const std::vector<std::string>& args, net::TimeBudget& fetchBudget,
                                             const config::signed_config::TrustedKeys& trusted);

// The path that what start-up found and the arguments choose.
[[nodiscard]] LaunchDecision ChooseLaunchPath(const StartupFindings& found, const std::vector<std::string>& args);

}  // namespace app
