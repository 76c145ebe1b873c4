// What the system's signature check leaves to the machine's own chain. The check runs
// cache-only, so that nothing is fetched from an address a certificate names; a root
// Windows has not fetched yet then ends its chain, and the machine's chain, which may
// fetch a root the system's own way, decides.
#pragma once

#include <cstdint>

namespace install {

enum class VerdictUse {
  kAccepted,   // file and chain accepted; the machine's chain is checked all the same
  kChainOpen,  // the file's signature holds; only its chain ended short of a root
  kRefused,
};

[[nodiscard]] VerdictUse UseOfVerdict(int32_t status);

}  // namespace install
