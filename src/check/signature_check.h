// With keys given, what a program built with them makes of each file's signature: the
// key that verifies it, its name, serial and expiry, and each reason it would refuse it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/finding.h"
#include "config/signed_config.h"

namespace check {

struct CheckKeys {
  std::vector<signed_config::PublicKey> keys;  // none: files are not checked for signatures
  int64_t now = 0;                             // seconds since 1970 UTC
};

// A file that expires sooner than this after the check is a warning: players' clocks run
// ahead, and a publisher needs time to sign it again.
inline constexpr int64_t kExpiryWarningSeconds = 7 * 24 * 3600;

struct SignatureResults {
  Findings findings;
  std::string section;  // the report's "signatures" section; empty without keys
};

struct FetchedFile {
  std::string name;  // as requested below the base
  const std::string* body;
};

SignatureResults CheckSignatures(const std::vector<FetchedFile>& files, const CheckKeys& keys);

}  // namespace check
