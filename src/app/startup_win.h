// Start-up's launch decision: load the configuration, look at the installed copy and
// either hand the task over at once (the quiet path, which ends the process) or prepare
// the install path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"

// Returns the configuration for the install path, after removing the old copy when the
// configuration demands it. On the quiet path it does not return: the task is handed
// over and the process ends with exit code 0.
std::unique_ptr<Configuration> DecideLaunchPath(const std::vector<std::string>& args);
