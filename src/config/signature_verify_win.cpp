#include "config/signature_verify.h"

#include <windows.h>
#include <bcrypt.h>

#include "platform/system_library_win.h"

namespace signed_config {
namespace {

// bcrypt.dll is not a KnownDLL: it is loaded from System32 and never imported.
class Cng {
 public:
  Cng()
      : library_(L"bcrypt.dll"),
        open_(library_.Get<decltype(&::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider")),
        closeAlgorithm_(library_.Get<decltype(&::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider")),
        createHash_(library_.Get<decltype(&::BCryptCreateHash)>("BCryptCreateHash")),
        hashData_(library_.Get<decltype(&::BCryptHashData)>("BCryptHashData")),
        finishHash_(library_.Get<decltype(&::BCryptFinishHash)>("BCryptFinishHash")),
        destroyHash_(library_.Get<decltype(&::BCryptDestroyHash)>("BCryptDestroyHash")),
        importKey_(library_.Get<decltype(&::BCryptImportKeyPair)>("BCryptImportKeyPair")),
        destroyKey_(library_.Get<decltype(&::BCryptDestroyKey)>("BCryptDestroyKey")),
        verify_(library_.Get<decltype(&::BCryptVerifySignature)>("BCryptVerifySignature")) {}

  bool usable() const {
    return open_ && closeAlgorithm_ && createHash_ && hashData_ && finishHash_ && destroyHash_ && importKey_ &&
           destroyKey_ && verify_;
  }

  bool Sha256(std::string_view message, UCHAR (&digest)[32]) const {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(open_(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The system allocates the hash object itself when given none (Windows 7 and later).
    bool done = BCRYPT_SUCCESS(createHash_(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    // Fed in pieces: a ULONG holds any length the program accepts, but not every size_t.
    for (size_t at = 0; done && at < message.size(); at += kPiece) {
      const size_t length = message.size() - at < kPiece ? message.size() - at : kPiece;
      done = BCRYPT_SUCCESS(hashData_(hash, Bytes(message.data() + at), static_cast<ULONG>(length), 0));
    }
    done = done && BCRYPT_SUCCESS(finishHash_(hash, digest, sizeof digest, 0));
    if (hash) destroyHash_(hash);
    closeAlgorithm_(algorithm, 0);
    return done;
  }

  bool VerifyDigest(const PublicKey& key, UCHAR (&digest)[32], const Signature& signature) const {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(open_(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
    std::string blob(sizeof(BCRYPT_ECCKEY_BLOB), '\0');
    BCRYPT_ECCKEY_BLOB head{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(key.x.size())};
    memcpy(&blob[0], &head, sizeof head);
    blob += key.x + key.y;
    BCRYPT_KEY_HANDLE imported = nullptr;
    bool verified = BCRYPT_SUCCESS(importKey_(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
                                              Bytes(blob.data()), static_cast<ULONG>(blob.size()), 0));
    if (verified) {
      // CNG takes the signature as r and s side by side.
      std::string raw = signature.r + signature.s;
      verified = verify_(imported, nullptr, digest, sizeof digest, Bytes(raw.data()), static_cast<ULONG>(raw.size()),
                         0) == 0;
      destroyKey_(imported);
    }
    closeAlgorithm_(algorithm, 0);
    return verified;
  }

 private:
  static constexpr size_t kPiece = 1 << 30;
  static PUCHAR Bytes(const char* data) { return reinterpret_cast<PUCHAR>(const_cast<char*>(data)); }

  platform::SystemLibrary library_;
  decltype(&::BCryptOpenAlgorithmProvider) open_;
  decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm_;
  decltype(&::BCryptCreateHash) createHash_;
  decltype(&::BCryptHashData) hashData_;
  decltype(&::BCryptFinishHash) finishHash_;
  decltype(&::BCryptDestroyHash) destroyHash_;
  decltype(&::BCryptImportKeyPair) importKey_;
  decltype(&::BCryptDestroyKey) destroyKey_;
  decltype(&::BCryptVerifySignature) verify_;
};

}  // namespace

bool SystemVerify(const PublicKey& key, std::string_view message, const Signature& signature) {
  const Cng cng;
  UCHAR digest[32];
  return cng.usable() && cng.Sha256(message, digest) && cng.VerifyDigest(key, digest, signature);
}

}  // namespace signed_config
