#include "config/signed_config.h"

#include "config/config_keys.h"
#include "platform/ascii.h"
#include "platform/number_digits.h"

#include <cstring>
#include <utility>

namespace config::signed_config {
namespace {

// It begins with kMetadataPrefix too, so a signature line further up reaches ReadMetadataLine and
// is refused there.
constexpr std::string_view kSignaturePrefix = ";pdrop2-signature=";
constexpr std::string_view kMetadataPrefix = ";pdrop2-";

// The fixed DER head of a P-256 SubjectPublicKeyInfo up to an uncompressed point (0x04):
// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING { 04 X Y } }.
constexpr unsigned char kP256SpkiHead[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                           0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                           0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};
// The size of x and y in a key, and of r and s in a signature once padded.
constexpr size_t kCoordinateBytes = 32;

// Gives -1 for any other character, "=" included, so padding passes only where DecodeBase64 has
// counted it.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// One DER INTEGER at `at`, as a positive value of at most 32 bytes, left-padded to 32.
bool ReadPositiveInteger(std::string_view der, size_t& at, std::string& value) {
  // Needs `at` to be no greater than der.size(), or the subtraction would wrap; each advance below
  // is checked first to keep that true.
  if (der.size() - at < 2 || static_cast<unsigned char>(der[at]) != 0x02) return false;
  const size_t length = static_cast<unsigned char>(der[at + 1]);
  at += 2;
  // A length byte above 0x7f starts DER's long form, which integers this small never need.
  if (length == 0 || length > 0x7f || der.size() - at < length) return false;
  std::string_view bytes = der.substr(at, length);
  at += length;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) & 0x80) return false;  // negative
  // DER is minimal: a leading zero only where the next byte would read as negative.
  if (byte(0) == 0 && bytes.size() > 1 && !(byte(1) & 0x80)) return false;
  if (byte(0) == 0 && bytes.size() > 1) bytes.remove_prefix(1);
  // Tested after the sign byte is gone: 33 bytes 00 80 ... shrink to 32 and fit, while 33 bytes
  // starting with 01 do not.
  if (bytes.size() > kCoordinateBytes) return false;
  // Padding gives the fixed width that the raw form needs: the single byte 05 becomes 31 zero
  // bytes and 05.
  value.assign(kCoordinateBytes - bytes.size(), '\0');
  value.append(bytes);
  return true;
}

bool ParseSerial(std::string_view text, uint64_t& serial) {
  constexpr uint64_t kMax = 9223372036854775807ULL;
  if (text.empty() || text.size() > 19 || text[0] == '0') return false;
  uint64_t value = 0;
  for (char c : text) {
    if (!platform::IsAsciiDigit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');  // 19 digits cannot overflow 2^64
  }
  if (value > kMax) return false;
  serial = value;
  return true;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
// Four-digit years: every step fits 32 bits, which keep to the processor's own division.
int DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// `month` must be 1 to 12, as it indexes the table; ParseUtcTime tests that before it calls.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Which of the lines allowed only once have appeared. ParseSignedFile also uses it to find a
// missing file or serial line.
struct Metadata {
  bool file = false, serial = false, expires = false;
};

// "<address> <64 hex digits>": the address is everything before the last blank.
bool ReadPictureHash(std::string_view value, SignedFile& file, std::string& problem) {
  const size_t blank = value.rfind(' ');
  const std::string_view hex = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
  PictureHash picture{std::string(value.substr(0, blank == std::string_view::npos ? 0 : blank)),
                      hex.size() == 64 ? platform::BytesFromHex(hex) : std::string()};
  if (picture.address.empty() || picture.sha256.size() != 32) {
    problem = "pdrop2-sha256 is not an address, a blank and 64 hexadecimal digits";
    return false;
  }
  for (const PictureHash& earlier : file.pictures) {
    if (earlier.address == picture.address) {
      problem = "a second pdrop2-sha256 line for one address";
      return false;
    }
  }
  file.pictures.push_back(std::move(picture));
  return true;
}

bool ReadMetadataLine(std::string_view line, SignedFile& file, Metadata& seen, std::string& problem) {
  const size_t equals = line.find('=');
  const std::string_view name =
      line.substr(kMetadataPrefix.size(),
                  equals == std::string_view::npos ? std::string_view::npos : equals - kMetadataPrefix.size());
  if (equals == std::string_view::npos) {
    problem = "a pdrop2- line without \"=\"";
    return false;
  }
  const std::string_view value = line.substr(equals + 1);
  const auto once = [&](bool& flag) {
    if (flag) problem = "a second pdrop2-" + std::string(name) + " line";
    return !std::exchange(flag, true);
  };
  if (name == "file") {
    if (!once(seen.file)) return false;
    if (value.empty()) {
      problem = "pdrop2-file is empty";
      return false;
    }
    file.fileName = std::string(value);
  } else if (name == "serial") {
    if (!once(seen.serial)) return false;
    if (!ParseSerial(value, file.serial)) {
      problem = "pdrop2-serial is not a number from 1 to 9223372036854775807";
      return false;
    }
  } else if (name == "expires") {
    if (!once(seen.expires)) return false;
    if (!ParseUtcTime(value, file.expires)) {
      problem = "pdrop2-expires is not a time of the form YYYY-MM-DDTHH:MM:SSZ";
      return false;
    }
    file.hasExpiry = true;
    file.expiresText = std::string(value);
  } else if (name == "sha256") {
    return ReadPictureHash(value, file, problem);
  } else if (name == "signature") {
    problem = "a signature line that is not the last line";
    return false;
  } else {
    // The name is echoed into the run log only when it is a plain word: the bytes are
    // nobody's yet, as the signature is not checked.
    const bool plain =
        name.size() <= 40 && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string_view::npos;
    problem = plain ? "an unknown line pdrop2-" + std::string(name) : std::string("an unknown pdrop2- line");
    return false;
  }
  return true;
}

}  // namespace

// An empty text decodes to no bytes and counts as success; callers that need content find out by
// the size. On failure `bytes` may hold the groups decoded so far.
bool DecodeBase64(std::string_view text, std::string& bytes) {
  if (text.size() % 4 != 0) return false;
  bytes.clear();
  for (size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    // Only the last group may be padded; an "=" in an earlier one fails in Base64Value.
    const size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=') : 0;
    if (padding == 1 && text[at + 2] == '=') return false;  // "x=y=" style
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      // Padding adds zero bits. "TQ==" gives the group 0x4D0000 and the one byte 0x4D, while
      // "TR==" gives 0x4D1000 and is refused below for its leftover bits.
      const int value = i >= 4 - padding ? 0 : Base64Value(text[at + i]);
      if (value < 0) return false;
      group = group << 6 | static_cast<uint32_t>(value);
    }
    // Bits past the data must be zero, so each byte string has one spelling.
    if ((padding == 1 && (group & 0xff)) || (padding == 2 && (group & 0xffff))) return false;
    bytes.push_back(static_cast<char>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<char>(group >> 8 & 0xff));
    if (padding < 1) bytes.push_back(static_cast<char>(group & 0xff));
  }
  return true;
}

// The size must be 27 + 64 = 91 bytes and the head must match byte for byte, so other curves and
// compressed points are turned away.
bool ParsePublicKey(std::string_view spki, PublicKey& key) {
  constexpr size_t kHead = sizeof kP256SpkiHead;
  if (spki.size() != kHead + 2 * kCoordinateBytes || std::memcmp(spki.data(), kP256SpkiHead, kHead) != 0) {
    return false;
  }
  key.spki = std::string(spki);
  key.x = std::string(spki.substr(kHead, kCoordinateBytes));
  key.y = std::string(spki.substr(kHead + kCoordinateBytes));
  return true;
}

bool ParseKeyList(std::string_view setting, std::vector<PublicKey>& keys, std::string& problem) {
  keys.clear();
  if (setting.empty()) return true;
  size_t number = 0;
  while (true) {
    const size_t end = setting.find(';');
    const std::string_view text = setting.substr(0, end);
    ++number;
    std::string der;
    PublicKey key;
    if (!DecodeBase64(text, der) || !ParsePublicKey(der, key)) {
      problem = "key " + platform::DecimalText(number) + " is not the base64 of a P-256 SubjectPublicKeyInfo";
      return false;
    }
    if (keys.size() == kMaxKeys) {
      problem = "more than " + platform::DecimalText(kMaxKeys) + " keys";
      return false;
    }
    keys.push_back(std::move(key));
    if (end == std::string_view::npos) return true;
    setting.remove_prefix(end + 1);
  }
}

// Fills both forms of the signature: r and s for CNG, the whole DER for OpenSSL.
bool ParseDerSignature(std::string_view der, Signature& signature) {
  // Two integers of at most 33 bytes each fit a short-form length.
  if (der.size() < 8 || static_cast<unsigned char>(der[0]) != 0x30 ||
      static_cast<unsigned char>(der[1]) != der.size() - 2) {
    return false;
  }
  size_t at = 2;
  if (!ReadPositiveInteger(der, at, signature.r) || !ReadPositiveInteger(der, at, signature.s)) return false;
  // Bytes left over after s would be a second encoding of the same signature.
  if (at != der.size()) return false;
  signature.der = std::string(der);
  return true;
}

bool ParseUtcTime(std::string_view text, int64_t& seconds) {
  static constexpr char kShape[] = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] == 'd' ? !platform::IsAsciiDigit(text[i]) : text[i] != kShape[i]) return false;
  }
  const auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = 0; i < digits; ++i) value = value * 10 + (text[at + i] - '0');
    return value;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  seconds = int64_t{DaysFromCivil(year, month, day)} * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

FormatError ParseSignedFile(std::string_view bytes, SignedFile& file, std::string& problem) {
  file = SignedFile();
  std::string_view rest = bytes;
  if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\r\n") rest.remove_suffix(2);
  const size_t lastBreak = rest.rfind('\n');
  const size_t lastLineAt = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
  const std::string_view lastLine = rest.substr(lastLineAt);
  if (lastLine.substr(0, kSignaturePrefix.size()) != kSignaturePrefix) {
    // Only a file that means to be signed is malformed; any other is simply unsigned.
    const bool mentionsSignature = bytes.find(kSignaturePrefix) != std::string_view::npos;
    problem = mentionsSignature ? "the last line is not the signature line" : "no signature line";
    return mentionsSignature ? FormatError::kMalformed : FormatError::kUnsigned;
  }
  file.signedPart = bytes.substr(0, lastLineAt);

  std::string der;
  if (!DecodeBase64(lastLine.substr(kSignaturePrefix.size()), der) || !ParseDerSignature(der, file.signature)) {
    problem = "the signature line holds no DER ECDSA signature in base64";
    return FormatError::kMalformed;
  }

  Metadata seen;
  std::string_view lines = file.signedPart;
  for (int number = 1; !lines.empty(); ++number) {
    const size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kMetadataPrefix.size()) != kMetadataPrefix) continue;
    std::string what;
    if (!ReadMetadataLine(line, file, seen, what)) {
      problem = "line " + platform::SignedDecimalText(number) + ": " + what;
      return FormatError::kMalformed;
    }
  }
  if (!seen.file || !seen.serial) {
    problem = !seen.file ? "no pdrop2-file line" : "no pdrop2-serial line";
    return FormatError::kMalformed;
  }
  return FormatError::kNone;
}

// Returns the index of the first key that verifies, or -1; one matching key is enough, and an
// empty list never matches.
int VerifyingKey(const SignedFile& file, const std::vector<PublicKey>& keys, VerifyFn verify) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (verify(keys[i], file.signedPart, file.signature)) return static_cast<int>(i);
  }
  return -1;
}

Verdict Judge(std::string_view bytes, const Expectations& expected, const std::vector<PublicKey>& keys,
              VerifyFn verify) {
  Verdict verdict;
  SignedFile file;
  std::string problem;
  switch (ParseSignedFile(bytes, file, problem)) {
    case FormatError::kUnsigned:
      verdict.reason = "not signed";
      return verdict;
    case FormatError::kMalformed:
      verdict.reason = "malformed, " + problem;
      return verdict;
    case FormatError::kNone:
      break;
  }
  // Nothing the file says counts before its signature does.
  if (VerifyingKey(file, keys, verify) < 0) {
    verdict.reason = "bad signature";
  } else if (file.fileName != expected.fileName) {
    verdict.reason = "signed for another file";
  } else if (file.hasExpiry && file.expires <= expected.now) {
    verdict.reason = "expired";
  } else if (file.serial < expected.minimumSerial) {
    verdict.reason = "serial " + platform::DecimalText(file.serial) + " is below the build's minimum " +
                     platform::DecimalText(expected.minimumSerial);
  } else if (file.serial < expected.highestSerial) {
    verdict.reason = "serial " + platform::DecimalText(file.serial) + " is lower than " +
                     platform::DecimalText(expected.highestSerial);
  } else {
    verdict.accepted = true;
    verdict.serial = file.serial;
    verdict.pictures = std::move(file.pictures);
  }
  return verdict;
}

// A null or empty setting turns the signature requirement off.
TrustedKeys ReadTrustedKeys(const char* setting, uint64_t minimumSerial) {
  TrustedKeys trusted;
  trusted.minimumSerial = minimumSerial;
  trusted.required = setting && *setting;
  std::string problem;
  // One bad key drops the whole list, even the keys parsed before it, while `required` stays true;
  // Accept then refuses every file.
  if (trusted.required && !ParseKeyList(setting, trusted.keys, problem)) trusted.keys.clear();
  return trusted;
}

}  // namespace config::signed_config
