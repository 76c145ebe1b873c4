/*
 * Tells for each configuration file whether a program built with the given keys would accept it,
 * and if not, why. Describe works out the wording and the findings step by step; Judge then gives
 * the verdict that counts, and CheckOne reconciles the two. Only accepted files pass on the
 * pictures they vouch for; the others are listed as refused. The section text grows in order, a
 * file's name first and its summary after, so the calls must keep that sequence.
 */
#include "check/signature_check.h"

#include <algorithm>

#include "check/console_text.h"
#include "config/signature_verify.h"

namespace check {
namespace {

using config::signed_config::FormatError;
using config::signed_config::SignedFile;

// Rounds down, and moves to the larger unit only from two of it: 172800 seconds are 2 days, 100000
// are 27 hours, and less than a minute reads 0 minutes.
std::string Duration(int64_t seconds) {
  if (seconds >= 2 * 86400) return std::to_string(seconds / 86400) + " days";
  if (seconds >= 2 * 3600) return std::to_string(seconds / 3600) + " hours";
  return std::to_string(seconds / 60) + " minutes";
}

// The one-line summary for the section, adding findings for what the program refuses.
std::string Describe(const FetchedFile& file, const CheckKeys& keys, Findings& findings) {
  const auto error = [&](const std::string& kind, const std::string& message) {
    findings.push_back(Finding{Severity::kError, kind, file.name, 0, "",
                               message + " A program built with these keys ignores the file, as if it were missing."});
  };
  SignedFile parsed;
  std::string problem;
  switch (config::signed_config::ParseSignedFile(*file.body, parsed, problem)) {
    case FormatError::kUnsigned:
      // Returns at once, as a file that did not parse has no signature, name or serial to look at.
      error("not-signed", "The file is not signed.");
      return "not signed";
    case FormatError::kMalformed:
      error("signature-format", "The signed form is broken: " + problem + ".");
      return "malformed";
    case FormatError::kNone:
      break;
  }
  // The index of the key that verifies, negative when none does; the summary counts it from 1.
  const int key = config::signed_config::VerifyingKey(parsed, keys.keys, config::signed_config::SystemVerify);
  if (key < 0) {
    const std::string which =
        keys.keys.size() == 1 ? "the key" : "any of the " + std::to_string(keys.keys.size()) + " keys";
    error("bad-signature", "The signature does not verify with " + which +
                               ", so the file was changed after signing or signed with another key.");
    return "signature does not verify";
  }
  std::string summary = "key " + std::to_string(key + 1) + ", for " + ConsoleText(parsed.fileName) + ", serial " +
                        std::to_string(parsed.serial) + ", ";
  // From here the checks go on after an error, so a wrong name, a low serial and a past expiry are
  // reported together.
  if (parsed.fileName != file.name) {
    error("signed-name",
          "The file is signed for \"" + ConsoleText(parsed.fileName) + "\", but is read as " + file.name + ".");
  }
  if (parsed.serial < keys.minimumSerial) {
    error("below-minimum", "The serial " + std::to_string(parsed.serial) + " is below the build's minimum " +
                               std::to_string(keys.minimumSerial) + " (PDROP_CONFIG_MIN_SERIAL).");
  }
  // Only a warning; there is no date to compare, so the summary ends here.
  if (!parsed.hasExpiry) {
    findings.push_back(Finding{Severity::kWarning, "no-expiry", file.name, 0, "",
                               "The file never expires: should its key leak or an old copy be played back, a "
                               "machine that never saw a newer serial takes it for good. Sign it with --valid-days "
                               "or --expires."});
    return summary + "no expiry";
  }
  summary += "expires " + parsed.expiresText;
  const int64_t left = parsed.expires - keys.now;
  // The moment of expiry itself already counts as expired.
  if (left <= 0) {
    error("expired", "The file expired at " + parsed.expiresText + ".");
    return summary + " (expired)";
  }
  if (left < kExpiryWarningSeconds) {
    findings.push_back(Finding{Severity::kWarning, "expires-soon", file.name, 0, "",
                               "The file expires at " + parsed.expiresText + ", in " + Duration(left) +
                                   "; after that the program ignores it: sign it again with a later expiry."});
  }
  return summary + " (in " + Duration(left) + ")";
}

// Judged by the program's own rule, so the tool can never accept what the program
// refuses; the reasons above are only its words for the publisher.
void CheckOne(const FetchedFile& file, const CheckKeys& keys, SignatureResults& results) {
  // Kept apart from the other files' findings, because the search for an error below must see only
  // this file's.
  Findings own;
  const std::string summary = Describe(file, keys, own);
  const config::signed_config::Expectations fresh{file.name, keys.now, 0, keys.minimumSerial};
  config::signed_config::Verdict verdict =
      config::signed_config::Judge(*file.body, fresh, keys.keys, config::signed_config::SystemVerify);
  const bool told =
      std::any_of(own.begin(), own.end(), [](const Finding& f) { return f.severity == Severity::kError; });
  // Catches a refusal for which Describe found no error, so that no file is refused without a
  // finding. A warning does not count as an explanation.
  if (!verdict.accepted && !told) {
    own.push_back(Finding{Severity::kError, "signature", file.name, 0, "",
                          "A program built with these keys refuses the file: " + verdict.reason + "."});
  }
  if (verdict.accepted) {
    results.pictures.Add(verdict.pictures);
  } else {
    results.refused.push_back(file.name);
  }
  results.findings.insert(results.findings.end(), own.begin(), own.end());
  results.section += summary;
}

}  // namespace

SignatureResults CheckSignatures(const std::vector<FetchedFile>& files, const CheckKeys& keys) {
  SignatureResults results;
  // Without keys the section stays empty and Require is not called, so these results do not demand
  // vouched pictures.
  if (keys.keys.empty()) return results;
  results.section = "\nsignatures (" + std::to_string(keys.keys.size()) + (keys.keys.size() == 1 ? " key" : " keys") +
                    (keys.minimumSerial > 0 ? ", none below serial " + std::to_string(keys.minimumSerial) : "") +
                    "; a program also refuses a serial lower than one it accepted before)\n";
  size_t width = 0;
  for (const FetchedFile& file : files) width = std::max(width, file.name.size());
  // Called before any file is judged, so when all are refused the requirement stands with no
  // picture vouched for.
  results.pictures.Require();
  for (const FetchedFile& file : files) {
    // Ends without a line break: CheckOne adds the summary to the same line.
    results.section += "  " + file.name + std::string(width - file.name.size() + 2, ' ');
    CheckOne(file, keys, results);
    results.section += "\n";
  }
  return results;
}

}  // namespace check
