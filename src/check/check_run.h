// One run of the check: read both files, say what the program makes of them.
#pragma once

#include <cstdint>
#include <string>

#include "build_settings.h"
#include "check/fetch.h"
#include "check/finding.h"
#include "check/installer_check.h"
#include "check/signature_check.h"
#include "check/site.h"

namespace check {

enum ExitCode { kClean = 0, kErrorsFound = 1, kUnreadable = 2 };

struct CheckRun {
  ExitCode exitCode;
  std::string report;   // for the standard output
  std::string problem;  // for the standard error: why the files cannot be read
  Findings findings;    // as the report lists them
};

// `installers` fetches an installer address; none, or a site that is a folder (not yet
// served), leaves the installer unchecked, as the report says. With `keys`, each file's
// signature is checked as a program built with them would, and a file it refuses is left
// out of the effective configuration.
// `trustedRoots` names the roots given for the installer's signature (posix), for the
// report's account of what the check cannot know. The built-in addresses are those of a
// build for `server`.
CheckRun RunCheck(const Site& site, int32_t gameNumber, const Fetcher& http,
                  const InstallerFetcher& installers = nullptr, const CheckKeys& keys = {},
                  const std::string& trustedRoots = "", const std::string& server = build::kServer);

}  // namespace check
