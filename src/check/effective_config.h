// The configuration the program runs with: the general file, then the game's file over
// it, built-in values where neither sets a key; each value with where it came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/config_file.h"
#include "check/finding.h"
#include "config/configuration.h"

namespace check {

struct EffectiveEntry {
  std::string key;    // a [ui] key as the program names it, or a [forceupdate] entry name
  std::string value;  // the bytes the program holds
  Origin origin;
};

struct EffectiveConfiguration {
  config::Configuration config;             // loaded exactly as the program loads it
  std::vector<EffectiveEntry> forceUpdate;  // in the program's list order
  std::vector<EffectiveEntry> ui;           // in the order of the fields

  // Where the [ui] key `name` came from.
  Origin OriginOf(std::string_view name) const;
};

// `files` in the order the program loads them: the general file, then the game's.
EffectiveConfiguration MergeConfiguration(const std::vector<const ConfigFile*>& files);

}  // namespace check
