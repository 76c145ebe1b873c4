// Loading the general and the per-game configuration file from the configuration server.
#pragma once

#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/configuration.h"
#include "net/transfer_watch.h"

namespace config {

// Fetches the general file and then the game's file below the base address that
// `arguments` (the program's arguments) select, within what is left of `budget`, and
// loads each one that arrives with status 200 over `config`. Failures are silent and
// leave the values as they were. The files are read from memory: nothing touches disk.
// When `trusted` requires signatures, a file that is not accepted counts as not fetched;
// the result then holds one line per refused file for the run log
// ("pdrop.dat refused: expired"), and only the pictures the accepted files vouch for
// may be fetched (config.vouchedPictures).
std::vector<std::string> LoadRemoteConfig(Configuration& config, const std::vector<std::string>& arguments,
                                          net::TimeBudget& budget, const signed_config::TrustedKeys& trusted);

}  // namespace config
