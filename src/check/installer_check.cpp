/*
 * Tries the installer addresses in the order the program would and records what came of each.
 * CheckInstallers takes the configured address from the effective configuration, has one
 * InstallerChecker try it and then the built-in one through the caller's fetch function, and hands
 * back the collected results. Each check leaves one outcome for the report; an installer that is
 * too large, cannot be fetched or is refused adds an error finding.
 */
#include "check/installer_check.h"

#include "build_settings.h"
#include "check/value_check.h"
#include "config/configuration.h"
#include "platform/ascii.h"

namespace check {
namespace {

// The first matching entry wins; without one the default Origin stands for a built-in value.
Origin UrlOrigin(const EffectiveConfiguration& effective) {
  for (const EffectiveEntry& entry : effective.forceUpdate) {
    if (platform::EqualsIgnoringAsciiCase(entry.key, config::kInstallerUrlEntry)) return entry.origin;
  }
  return Origin{};
}

class InstallerChecker {
 public:
  explicit InstallerChecker(const InstallerFetcher& fetch) : fetch_(fetch) {}

  // `afterFailure` brings its own punctuation, since it is glued to the end of a finding's
  // message.
  void Check(const char* which, const std::string& address, const Origin& origin, const char* afterFailure) {
    InstallerOutcome outcome{which, address, origin, ""};
    if (!IsWebAddress(address)) {
      // The address itself was told of at its line; the program never fetches it.
      outcome.summary = "never fetched: not an http(s) address";
      results_.installers.push_back(std::move(outcome));
      return;
    }
    const InstallerAnswer answer = fetch_(address);
    const std::string at = std::string("the ") + which + " installer at " + address;
    // Tested before the status: a download refused for its size need not carry status 200 and
    // would otherwise be reported as no answer or an HTTP error.
    if (answer.tooLarge) {
      outcome.summary = "more than " + std::to_string(build::kMaxInstallerBytes) + " bytes";
      Add(origin,
          at + " has " + outcome.summary + ", the build's limit: the program gives up its download" + afterFailure);
    } else if (answer.fetch.status != 200) {
      outcome.summary = answer.fetch.status == 0 ? "no answer: " + answer.fetch.failure
                                                 : "HTTP " + std::to_string(answer.fetch.status);
      Add(origin, at + " cannot be fetched (" + outcome.summary + ")" + afterFailure);
    } else {
      outcome.summary = "HTTP 200, " + std::to_string(answer.size) + " bytes, " +
                        (answer.signer.empty() ? std::string("no signer") : "signed by " + answer.signer);
      if (!answer.signedByPublisher) {
        outcome.summary += " (" + answer.problem + ")";
        Add(origin, at + " is refused: " + answer.problem + "; the program runs only installers signed by " +
                        "the build's publisher, so it gives up this download" + afterFailure);
      }
    }
    results_.installers.push_back(std::move(outcome));
  }

  InstallerResults Take() { return std::move(results_); }

 private:
  // A built-in address has no line in a file, so its finding names no key.
  void Add(const Origin& origin, std::string message) {
    results_.findings.push_back(
        Finding{Severity::kError, "installer", origin.file, origin.line,
                origin.IsBuiltIn() ? "" : KeyLabel(config::kForceUpdateSection, config::kInstallerUrlEntry),
                std::move(message)});
  }

  const InstallerFetcher& fetch_;
  InstallerResults results_;
};

}  // namespace

InstallerResults CheckInstallers(const EffectiveConfiguration& effective, const InstallerFetcher& fetch,
                                 const std::string& builtIn) {
  InstallerChecker checker(fetch);
  const std::string configured = effective.config.InstallerUrlOr(builtIn);
  // When both are equal the address is fetched once, as the built-in one.
  if (configured != builtIn) {
    checker.Check("configured", configured, UrlOrigin(effective), "; the program tries the built-in address next.");
  }
  checker.Check("built-in", builtIn, Origin{}, ": it is the program's last address, so a player would get nothing.");
  return checker.Take();
}

}  // namespace check
