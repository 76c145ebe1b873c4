// SHA-256 from the platform: the system's CNG on Windows, OpenSSL elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kSha256Bytes = 32;

// The digest of `bytes` (kSha256Bytes raw bytes), or empty when the platform cannot hash.
std::string Sha256(std::string_view bytes);

}  // namespace platform
