#include "config/signature_verify.h"

#include <windows.h>
#include <bcrypt.h>

#include "platform/sha256.h"
#include "platform/system_library_win.h"

namespace config::signed_config {
namespace {

// bcrypt.dll is not a KnownDLL: it is loaded from System32 and never imported.
class Cng {
 public:
  Cng()
      : library_(L"bcrypt.dll"),
        open_(library_.Get<decltype(&::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider")),
        closeAlgorithm_(library_.Get<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider")),
        importKey_(library_.Get<decltype(&::BCryptImportKeyPair)>("BCryptImportKeyPair")),
        destroyKey_(library_.Get<decltype(&::BCryptDestroyKey)>("BCryptDestroyKey")),
        verify_(library_.Get<decltype(&::BCryptVerifySignature)>("BCryptVerifySignature")) {}

  bool usable() const { return open_ && closeAlgorithm_ && importKey_ && destroyKey_ && verify_; }

  bool VerifyDigest(const PublicKey& key, const std::string& digest, const Signature& signature) const {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(open_(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
    std::string blob(sizeof(BCRYPT_ECCKEY_BLOB), '\0');
    BCRYPT_ECCKEY_BLOB head{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(key.x.size())};
    memcpy(&blob[0], &head, sizeof head);
    blob += key.x + key.y;
    BCRYPT_KEY_HANDLE imported = nullptr;
    bool verified = BCRYPT_SUCCESS(importKey_(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported, Bytes(blob.data()),
                                              static_cast<ULONG>(blob.size()), 0));
    if (verified) {
      // CNG takes the signature as r and s side by side.
      std::string raw = signature.r + signature.s;
      verified = verify_(imported, nullptr, Bytes(digest.data()), static_cast<ULONG>(digest.size()), Bytes(raw.data()),
                         static_cast<ULONG>(raw.size()), 0) == 0;
      destroyKey_(imported);
    }
    closeAlgorithm_(algorithm, 0);
    return verified;
  }

 private:
  // CNG declares its input buffers without const, so the cast only fits the parameter type.
  static PUCHAR Bytes(const char* data) { return reinterpret_cast<PUCHAR>(const_cast<char*>(data)); }

  // Stays the first member: members are initialized in declaration order, and the pointers below
  // are looked up through it.
  platform::SystemLibrary library_;
  decltype(&::BCryptOpenAlgorithmProvider) open_;
  decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm_;
  decltype(&::BCryptImportKeyPair) importKey_;
  decltype(&::BCryptDestroyKey) destroyKey_;
  decltype(&::BCryptVerifySignature) verify_;
};

}  // namespace

bool SystemVerify(const PublicKey& key, std::string_view message, const Signature& signature) {
  const Cng cng;
  const std::string digest = platform::Sha256(message);
  // An empty digest means the hash failed, as a SHA-256 digest has 32 bytes.
  return cng.usable() && !digest.empty() && cng.VerifyDigest(key, digest, signature);
}

}  // namespace config::signed_config
