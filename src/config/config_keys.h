// The keys a build accepts configuration files from (the setting PDROP_CONFIG_KEYS):
// up to two base64 P-256 public keys separated by ";", empty for none. Each program
// links the definition made for it, so one set of sources makes a keyed and a keyless
// program.
#pragma once

#include <string>
#include <vector>

#include "config/signed_config.h"

namespace config {

extern const char kBuildConfigKeys[];
// The setting PDROP_CONFIG_MIN_SERIAL: no signed file below it is taken, even by a machine
// that has accepted none before, so an old file played back cannot set a fresh machine up.
extern const unsigned long long kBuildConfigMinSerial;

}  // namespace config

namespace config::signed_config {

struct TrustedKeys {
  bool required = false;        // a setting was given: only signed files count
  std::vector<PublicKey> keys;  // empty although required when the setting is not usable
  uint64_t minimumSerial = 0;
};

// The setting's keys. A setting that cannot be read still requires signatures, so a
// build with a broken setting refuses every file rather than taking unsigned ones.
TrustedKeys ReadTrustedKeys(const char* setting, uint64_t minimumSerial = 0);

}  // namespace config::signed_config
