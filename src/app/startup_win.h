// Start-up's launch decision: load the configuration, look at the installed copy and
// either hand the task over at once (the quiet path, which ends the process) or prepare
// the install path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/configuration.h"
#include "install/staging/staging_folder_win.h"
#include "net/transfer_watch.h"

namespace app {

// Returns the configuration for the install path, after removing the old copy when the
// configuration demands it; its fetches use `fetchBudget`, and only files that `trusted`
// accepts are loaded. The uninstaller's working folder is made into `uninstallerFolder`,
// to be kept until the program ends. On the quiet path it does not return: the task is
// handed over and the process ends with exit code 0.
std::unique_ptr<config::Configuration> DecideLaunchPath(const std::vector<std::string>& args, net::TimeBudget& fetchBudget,
                                                const config::signed_config::TrustedKeys& trusted,
                                                std::unique_ptr<install::StagingFolder>& uninstallerFolder);

}  // namespace app
