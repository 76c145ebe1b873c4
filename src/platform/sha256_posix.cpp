/*
 * Hashes in a single OpenSSL call, so there is no context to free.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

namespace platform {

std::string Sha256(std::string_view bytes) {
  std::string digest(kSha256Bytes, '\0');
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(&digest[0]), &length, EVP_sha256(),
                  nullptr) ||
      length != kSha256Bytes) {
    // A failed digest comes back empty, never as zero bytes.
    return {};
  }
  return digest;
}

}  // namespace platform
