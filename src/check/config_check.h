// What can be said of one configuration file on its own: its bytes, its sections and
// entries, and every value by what its key does in the program. A value is checked where
// it is written, so the general file, which every game reads, is checked whole even
// where a game's file replaces some of it.
#pragma once

#include "check/config_file.h"
#include "check/finding.h"

namespace check {

Findings CheckConfigFile(const ConfigFile& file);

}  // namespace check
