// Loading the general and the per-game configuration file from the configuration server.
#pragma once

#include <string>
#include <vector>

#include "config/configuration.h"

// Fetches the general file and then the game's file below the base address that
// `arguments` (the program's arguments) select, and loads each one that arrives with
// status 200 over `config`. Failures are silent and leave the values as they were; no
// temporary file survives the call.
void LoadRemoteConfig(Configuration& config, const std::vector<std::string>& arguments);
