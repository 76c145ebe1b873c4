#include "install/trust/trust_verdict.h"

namespace install {
namespace {

// The system's verdicts, as WinVerifyTrust returns them.
constexpr uint32_t kUntrustedRoot = 0x800B0109;  // CERT_E_UNTRUSTEDROOT
constexpr uint32_t kChaining = 0x800B010A;       // CERT_E_CHAINING: no root at all

}  // namespace

VerdictUse UseOfVerdict(int32_t status) {
  const uint32_t code = static_cast<uint32_t>(status);
  if (code == 0) return VerdictUse::kAccepted;
  if (code == kUntrustedRoot || code == kChaining) return VerdictUse::kChainOpen;
  return VerdictUse::kRefused;
}

}  // namespace install
