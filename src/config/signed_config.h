// Signed configuration files. A signed file is an ordinary configuration file with a few
// comment lines, so a reader that knows nothing of signatures reads it unchanged:
//   ;pdrop2-file=<name below the base, e.g. pdrop.dat or games/18.dat>   (required)
//   ;pdrop2-serial=<decimal, 1 to 2^63-1>                                (required)
//   ;pdrop2-expires=<YYYY-MM-DDTHH:MM:SSZ, UTC>                          (optional)
// each at most once, and any number of
//   ;pdrop2-sha256=<a picture's address as the file writes it> <64 hex digits>
// that vouch for the pictures the file names, at most one per address; all of them
// anywhere before the last line, which is
//   ;pdrop2-signature=<base64 of a DER ECDSA P-256 SHA-256 signature>[CR LF]
// The signature covers every byte before that line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace config::signed_config {

// One public key of the build's setting: a P-256 key as DER SubjectPublicKeyInfo, and
// the point's coordinates X and Y (32 bytes each) that the system's verifier imports.
struct PublicKey {
  std::string spki;
  std::string x;
  std::string y;
};

// The signature as it is written (DER), and as r and s of 32 bytes each.
struct Signature {
  std::string der;
  std::string r;
  std::string s;
};

inline constexpr size_t kMaxKeys = 2;

// A picture a signed file vouches for: its address and the SHA-256 of its bytes.
struct PictureHash {
  std::string address;
  std::string sha256;  // 32 raw bytes
};

// Standard base64 with padding, no blanks; false on anything else.
bool DecodeBase64(std::string_view text, std::string& bytes);

// A P-256 SubjectPublicKeyInfo with an uncompressed point; false on anything else.
[[nodiscard]] bool ParsePublicKey(std::string_view spki, PublicKey& key);

// The build setting: up to kMaxKeys base64 keys separated by ";". Empty text gives no
// keys; false with a reason when a key is not one.
[[nodiscard]] bool ParseKeyList(std::string_view setting, std::vector<PublicKey>& keys, std::string& problem);

// A strict DER ECDSA-Sig-Value of two positive integers that fit 32 bytes.
[[nodiscard]] bool ParseDerSignature(std::string_view der, Signature& signature);

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970-01-01 UTC; false unless a real time.
[[nodiscard]] bool ParseUtcTime(std::string_view text, int64_t& seconds);

struct SignedFile {
  std::string_view signedPart;  // every byte before the signature line
  std::string fileName;
  uint64_t serial = 0;
  bool hasExpiry = false;
  std::string expiresText;
  int64_t expires = 0;  // seconds since 1970 UTC, when hasExpiry
  std::vector<PictureHash> pictures;
  Signature signature;
};

enum class FormatError { kNone, kUnsigned, kMalformed };

// Reads the format; on an error, `problem` says what is wrong ("line 3: ...").
FormatError ParseSignedFile(std::string_view bytes, SignedFile& file, std::string& problem);

// Verifies `signature` over `message` with `key` (ECDSA P-256, SHA-256). The platform
// supplies it: the system's CNG on Windows, OpenSSL elsewhere.
using VerifyFn = bool (*)(const PublicKey& key, std::string_view message, const Signature& signature);

// The index of the first key that verifies the file's signature, or -1.
int VerifyingKey(const SignedFile& file, const std::vector<PublicKey>& keys, VerifyFn verify);

// What the program decides about one fetched file.
struct Verdict {
  bool accepted = false;
  std::string reason;                 // why it is refused, e.g. "expired"
  uint64_t serial = 0;                // the accepted file's serial
  std::vector<PictureHash> pictures;  // the pictures the accepted file vouches for
};

struct Expectations {
  std::string_view fileName;   // the name that was requested
  int64_t now = 0;             // the system clock, seconds since 1970 UTC
  uint64_t highestSerial = 0;  // the highest accepted before for that name, 0 for none
  uint64_t minimumSerial = 0;  // the build's floor, which holds on a machine that kept none
};

[[nodiscard]] Verdict Judge(std::string_view bytes, const Expectations& expected, const std::vector<PublicKey>& keys,
                            VerifyFn verify);

}  // namespace config::signed_config
