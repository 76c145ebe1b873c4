// The platform's ECDSA P-256 / SHA-256 verifier for signed configuration files: the
// system's CNG on Windows, OpenSSL elsewhere. Never elliptic-curve code of our own.
#pragma once

#include <string_view>

#include "config/signed_config.h"

namespace config::signed_config {

// True when `signature` over `message` verifies with `key`; false on any failure,
// including a verifier that cannot be loaded.
[[nodiscard]] bool SystemVerify(const PublicKey& key, std::string_view message, const Signature& signature);

}  // namespace config::signed_config
