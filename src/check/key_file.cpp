/*
 * Turns the first PEM block of a text into the base64 of a P-256 SubjectPublicKeyInfo.
 * PublicKeyOfPem has ReadPemBlock cut out the label and the DER, then goes by the label: a public
 * key is taken as it is, while for a private key PointOfPkcs8 or PointOfEcPrivateKey finds the
 * stored public point, which is put behind a fixed head. Both ways pass ParsePublicKey before the
 * result is encoded. The DER readers hand out views into the decoded bytes, so those must outlive
 * the views.
 */
#include "check/key_file.h"

#include <cstdint>

#include "config/signed_config.h"

namespace check {
namespace {

// The DER of a P-256 SubjectPublicKeyInfo up to its point (the BIT STRING's first byte
// included): every such key begins with these bytes.
constexpr unsigned char kP256SpkiHead[] = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,  // id-ecPublicKey
    0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00,  // P-256, the point
};
// One byte marks the uncompressed form and each coordinate takes 32; behind the 26-byte head this
// makes a key of 91 bytes.
constexpr size_t kPointBytes = 65;  // 0x04, X, Y
// The curve's name inside a key: OID 1.2.840.10045.3.1.7.
constexpr std::string_view kP256Oid("\x2A\x86\x48\xCE\x3D\x03\x01\x07", 8);

// Reads DER elements one after another.
class DerReader {
 public:
  explicit DerReader(std::string_view der) : rest_(der) {}
  bool empty() const { return rest_.empty(); }

  // The next element's tag and content; false when the bytes are not one.
  bool Next(unsigned char& tag, std::string_view& content) {
    if (rest_.size() < 2) return false;
    tag = static_cast<unsigned char>(rest_[0]);
    size_t length = static_cast<unsigned char>(rest_[1]);
    size_t head = 2;
    // A set high bit means that the low seven bits count the length bytes that follow: 81 87 gives
    // a length of 135 and a head of 3. The indefinite form (80) and lengths of more than two bytes
    // are refused.
    if (length & 0x80) {
      const size_t lengthBytes = length & 0x7F;
      if (lengthBytes == 0 || lengthBytes > 2 || rest_.size() < 2 + lengthBytes) return false;
      length = 0;
      for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | static_cast<unsigned char>(rest_[2 + i]);
      head += lengthBytes;
    }
    // The checks above keep `head` within the bytes left, so the subtraction cannot wrap.
    if (rest_.size() - head < length) return false;
    content = rest_.substr(head, length);
    rest_.remove_prefix(head + length);
    return true;
  }

  // The content of the next element when it has `tag`.
  bool Expect(unsigned char tag, std::string_view& content) {
    unsigned char found = 0;
    // A well-formed element is consumed even when its tag is another, so a failed Expect cannot be
    // tried again on the same reader.
    return Next(found, content) && found == tag;
  }

 private:
  std::string_view rest_;
};

constexpr unsigned char kSequence = 0x30, kInteger = 0x02, kOctetString = 0x04, kBitString = 0x03, kOid = 0x06;

// The point of a SEC 1 ECPrivateKey: version 1, the secret, maybe [0] the curve, [1] the point.
bool PointOfEcPrivateKey(std::string_view der, std::string_view& point, std::string& problem) {
  std::string_view body, skipped;
  const bool sequence = DerReader(der).Expect(kSequence, body);
  DerReader key(body);
  if (!sequence || !key.Expect(kInteger, skipped) || !key.Expect(kOctetString, skipped)) {
    problem = "is no EC private key";
    return false;
  }
  // The remaining fields are told apart by their tags: others are skipped, and a malformed one
  // ends the search as if no point were there.
  while (!key.empty()) {
    unsigned char tag = 0;
    std::string_view content;
    if (!key.Next(tag, content)) break;
    if (tag == 0xA0) {
      DerReader curve(content);
      std::string_view oid;
      if (!curve.Expect(kOid, oid) || oid != kP256Oid) {
        problem = "is a key of another curve than P-256";
        return false;
      }
    } else if (tag == 0xA1) {
      DerReader bits(content);
      std::string_view bitString;
      // A BIT STRING starts with its count of unused bits, here 0, so 66 bytes hold the 65-byte
      // point.
      if (bits.Expect(kBitString, bitString) && bitString.size() == kPointBytes + 1 && bitString[0] == 0) {
        point = bitString.substr(1);
        return true;
      }
    }
  }
  problem = "is a private key written without its public key (write it again with openssl pkey)";
  return false;
}

// PKCS #8: version, the algorithm (id-ecPublicKey with the curve), the ECPrivateKey.
bool PointOfPkcs8(std::string_view der, std::string_view& point, std::string& problem) {
  std::string_view body, skipped, algorithm, key;
  const bool sequence = DerReader(der).Expect(kSequence, body);
  DerReader info(body);
  if (!sequence || !info.Expect(kInteger, skipped) || !info.Expect(kSequence, algorithm) ||
      !info.Expect(kOctetString, key)) {
    problem = "is no private key";
    return false;
  }
  if (algorithm.find(kP256Oid) == std::string_view::npos) {
    problem = "is no P-256 key";
    return false;
  }
  // The inner key may leave out its own curve field, as the algorithm has already named the curve.
  return PointOfEcPrivateKey(key, point, problem);
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    // A short last group is filled up with zero bits and gets count + 1 digits, then padding: the
    // single byte 4D becomes the group 4D0000 and the text TQ==.
    for (size_t j = 0; j < 3; ++j) group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0);
    for (size_t j = 0; j < 4; ++j) text += j <= count ? kDigits[group >> (18 - 6 * j) & 0x3F] : '=';
  }
  return text;
}

// The label and DER of the first PEM block.
bool ReadPemBlock(std::string_view pem, std::string& label, std::string& der) {
  const std::string_view begin = "-----BEGIN ";
  const size_t start = pem.find(begin);
  if (start == std::string_view::npos) return false;
  const size_t labelEnd = pem.find("-----", start + begin.size());
  if (labelEnd == std::string_view::npos) return false;
  label = std::string(pem.substr(start + begin.size(), labelEnd - start - begin.size()));
  const size_t bodyStart = labelEnd + 5;
  const size_t end = pem.find("-----END " + label + "-----", bodyStart);
  if (end == std::string_view::npos) return false;
  std::string base64;
  for (char c : pem.substr(bodyStart, end - bodyStart)) {
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') base64 += c;
  }
  return config::signed_config::DecodeBase64(base64, der);
}

}  // namespace

bool PublicKeyOfPem(std::string_view pem, std::string& base64, std::string& problem) {
  std::string label, der;
  if (!ReadPemBlock(pem, label, der)) {
    problem = "holds no PEM key";
    return false;
  }
  std::string spki;
  std::string_view point;
  if (label == "PUBLIC KEY") {
    spki = der;
  } else if (label == "PRIVATE KEY" || label == "EC PRIVATE KEY") {
    if (!(label == "PRIVATE KEY" ? PointOfPkcs8(der, point, problem) : PointOfEcPrivateKey(der, point, problem))) {
      return false;
    }
    // Head and point together have the form a PUBLIC KEY block holds, so one parser can judge
    // both.
    spki.assign(reinterpret_cast<const char*>(kP256SpkiHead), sizeof kP256SpkiHead);
    spki.append(point);
  } else {
    problem = "holds a " + label + ", not a public or an unencrypted private key";
    return false;
  }
  config::signed_config::PublicKey key;
  if (!config::signed_config::ParsePublicKey(spki, key)) {
    problem = "is no P-256 public key";
    return false;
  }
  // `base64` is written only here, so a failed call leaves the caller's string as it was.
  base64 = Base64(spki);
  return true;
}

}  // namespace check
