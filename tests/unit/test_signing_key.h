// A throwaway P-256 key pair for the tests, signing configuration files as a publisher
// would (with OpenSSL).
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "config/signed_config.h"

namespace test_signing {

using config::signed_config::ParsePublicKey;
using config::signed_config::PublicKey;

// A throwaway P-256 key pair, signing as a publisher would.
class TestKey {
 public:
  // Each object generates its own key, so signatures of one do not verify with another. The
  // unique_ptr member also makes the class impossible to copy.
  TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free) {}

  std::string Spki() const {
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer, so the bytes are copied before OPENSSL_free
    // releases it.
    const int length = i2d_PUBKEY(key_.get(), &der);
    std::string spki(reinterpret_cast<char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return spki;
  }

  PublicKey Public() const {
    PublicKey key;
    // A failed parse is recorded but does not stop the caller, who still receives key.
    EXPECT_TRUE(ParsePublicKey(Spki(), key));
    return key;
  }

  std::string SignDer(const std::string& message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    // This first call, without an output buffer, only asks for the largest possible size. A DER
    // signature varies in length, so the second call sets the real one and the string is cut to
    // it.
    EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    std::string der(length, '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    der.resize(length);
    return der;
  }

  // `body` with a signature line appended.
  std::string Sign(const std::string& body) const {
    return body + ";pdrop2-signature=" + Base64(SignDer(body)) + "\r\n";
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;

  static std::string Base64(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(length));
    return text;
  }
};

}  // namespace test_signing
