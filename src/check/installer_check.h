// The main downloader's installer as the program gets it: from the configured address,
// then from the built-in one, within the build's size limit, and run only when signed by
// the build's publisher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/effective_config.h"
#include "check/fetch.h"
#include "check/finding.h"
#include "install/trust/publisher_pins.h"

namespace check {

struct InstallerAnswer {
  FetchResult fetch;      // status and failure; the body stays on disk, never here
  uint64_t size = 0;      // body bytes received
  bool tooLarge = false;  // the body passed the build's limit
  bool signedByPublisher = false;
  std::string signer;   // the signing certificate's subject name, as the console shows it
  std::string problem;  // why the program would refuse to run it
};

using InstallerFetcher = std::function<InstallerAnswer(const std::string& address)>;

struct InstallerOutcome {
  std::string which;  // "configured" or "built-in"
  std::string address;
  Origin origin;
  std::string summary;  // for the report
};

struct InstallerResults {
  std::vector<InstallerOutcome> installers;
  Findings findings;
};

// Fetches the configured address (when it is an http(s) address) and the built-in one
// (`builtIn`) when it differs, as the program's attempts would.
InstallerResults CheckInstallers(const EffectiveConfiguration& effective, const InstallerFetcher& fetch,
                                 const std::string& builtIn);

// The platform's fetch: into a scratch file, with the program's limit and stall rule,
// and the signature checked natively by a well-kept tool and on Windows by the program's
// own check, both held to `publisher`'s name and pins by the program's rule. `roots`
// names a PEM file of trusted roots (natively only; empty: the system's).
InstallerAnswer FetchInstaller(const std::string& address, const std::string& roots,
                               const install::Publisher& publisher);

}  // namespace check
