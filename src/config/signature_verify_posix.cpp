#include "config/signature_verify.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace config::signed_config {

bool SystemVerify(const PublicKey& key, std::string_view message, const Signature& signature) {
  // d2i_PUBKEY moves the pointer it is given past the parsed bytes, so it gets a local one.
  const auto* spki = reinterpret_cast<const unsigned char*>(key.spki.data());
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
      d2i_PUBKEY(nullptr, &spki, static_cast<long>(key.spki.size())), EVP_PKEY_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!publicKey || !context) return false;
  if (EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, publicKey.get()) != 1) return false;
  // Only 1 means a valid signature; errors can be negative, which would pass as true without the
  // comparison.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.der.data()),
                          signature.der.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace config::signed_config
