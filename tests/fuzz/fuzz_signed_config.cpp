// Any bytes as a signed configuration file: no crash, and what the parser accepts holds
// what the format promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/signed_config.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool AcceptAny(const config::signed_config::PublicKey&, std::string_view, const config::signed_config::Signature&) {
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace config::signed_config;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  SignedFile file;
  std::string problem;
  const FormatError error = ParseSignedFile(bytes, file, problem);
  Require((error == FormatError::kNone) == problem.empty());
  if (error == FormatError::kNone) {
    // The signed part is exactly what precedes the last line, which is the signature's.
    Require(bytes.compare(0, file.signedPart.size(), file.signedPart) == 0);
    Require(bytes.compare(file.signedPart.size(), 18, ";pdrop2-signature=") == 0);
    Require(!file.fileName.empty() && file.fileName.find('\n') == std::string::npos);
    Require(file.serial >= 1 && file.serial <= 9223372036854775807ULL);
    Require(file.signature.r.size() == 32 && file.signature.s.size() == 32);
    Require(!file.hasExpiry || file.expiresText.size() == 20);
  }

  // A verifier that takes every signature leaves the other rules to decide.
  const std::vector<PublicKey> keys(1);
  const Verdict verdict = Judge(bytes, {"pdrop.dat", 1900000000, 7}, keys, AcceptAny);
  Require(verdict.accepted == verdict.reason.empty());
  if (verdict.accepted) Require(error == FormatError::kNone && file.fileName == "pdrop.dat" && file.serial >= 7);

  std::vector<PublicKey> parsed;
  (void)ParseKeyList(std::string_view(bytes).substr(0, 300), parsed, problem);
  Require(parsed.size() <= kMaxKeys);
  return 0;
}
