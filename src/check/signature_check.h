// With keys given, what a program built with them makes of each file's signature: the
// key that verifies it, its name, serial and expiry, and each reason it would refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/finding.h"
#include "config/signed_config.h"
#include "config/vouched_pictures.h"

namespace check {

struct CheckKeys {
  std::vector<config::signed_config::PublicKey> keys;  // none: files are not checked for signatures
  int64_t now = 0;                                     // seconds since 1970 UTC
  uint64_t minimumSerial = 0;                          // the build's PDROP_CONFIG_MIN_SERIAL
};

// A file that expires sooner than this after the check is a warning: players' clocks run
// ahead, and a publisher needs time to sign it again.
inline constexpr int64_t kExpiryWarningSeconds = 7 * 24 * 3600;

struct SignatureResults {
  Findings findings;
  std::string section;               // the report's "signatures" section; empty without keys
  std::vector<std::string> refused;  // the names of the files a program with the keys refuses
  // What the accepted files vouch for, as the program gathers it; required with keys.
  config::VouchedPictures pictures;
};

struct FetchedFile {
  std::string name;  // as requested below the base
  const std::string* body;
};

// Each file judged as the program judges it on a machine that has accepted no file
// before (config::signed_config::Judge), with the reasons told in a publisher's words.
SignatureResults CheckSignatures(const std::vector<FetchedFile>& files, const CheckKeys& keys);

}  // namespace check
