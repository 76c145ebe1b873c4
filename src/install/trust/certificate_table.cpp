#include "install/trust/certificate_table.h"

namespace install {
namespace {

constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kSecurityDirectoryIndex = 4;
constexpr uint16_t kCertificateRevision = 0x0200;
constexpr uint16_t kPkcsSignedData = 0x0002;
constexpr uint32_t kCertificateHeaderBytes = 8;
constexpr uint64_t kMaxPadding = 7;
constexpr uint8_t kDerSequence = 0x30;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct Directory {
  uint32_t offset = 0;  // a file offset, for the security directory
  uint32_t size = 0;
};

// The security data directory from the PE headers; false when the file is no PE image.
bool ReadSecurityDirectory(FileBytes& file, Directory& security) {
  uint8_t dos[64];
  if (!file.ReadAt(0, dos, sizeof dos) || Le16(dos) != kDosMagic) return false;
  const uint64_t pe = Le32(dos + 0x3C);
  uint8_t head[24 + 2];  // signature, file header, optional header magic
  if (!file.ReadAt(pe, head, sizeof head) || Le32(head) != kPeSignature) return false;
  const uint16_t optionalSize = Le16(head + 20);
  const uint16_t magic = Le16(head + 24);
  // Where the data directories start and how many the header says there are.
  uint64_t directories = 0;
  uint64_t countAt = 0;
  if (magic == kPe32Magic) {
    countAt = 92;
    directories = 96;
  } else if (magic == kPe32PlusMagic) {
    countAt = 108;
    directories = 112;
  } else {
    return false;
  }
  const uint64_t securityEnd = directories + (kSecurityDirectoryIndex + 1) * 8;
  if (optionalSize < securityEnd) return false;
  uint8_t count[4];
  uint8_t entry[8];
  const uint64_t optional = pe + 24;
  if (!file.ReadAt(optional + countAt, count, sizeof count) || Le32(count) <= kSecurityDirectoryIndex) return false;
  if (!file.ReadAt(optional + directories + kSecurityDirectoryIndex * 8, entry, sizeof entry)) return false;
  security.offset = Le32(entry);
  security.size = Le32(entry + 4);
  return true;
}

// The whole length (tag, length octets, contents) of the DER SEQUENCE at `offset`;
// 0 when there is none there or its length is not in definite DER form.
uint64_t DerSequenceLength(FileBytes& file, uint64_t offset) {
  uint8_t head[2];
  if (!file.ReadAt(offset, head, sizeof head) || head[0] != kDerSequence) return 0;
  if (head[1] < 0x80) return 2 + uint64_t{head[1]};
  const unsigned octets = head[1] & 0x7F;
  if (octets == 0 || octets > 4) return 0;  // indefinite, or longer than any file here
  uint8_t length[4];
  if (!file.ReadAt(offset + 2, length, octets)) return 0;
  uint64_t contents = 0;
  for (unsigned i = 0; i < octets; ++i) contents = contents << 8 | length[i];
  return 2 + octets + contents;
}

bool AllZero(FileBytes& file, uint64_t offset, uint64_t count) {
  uint8_t bytes[kMaxPadding];
  if (count == 0) return true;
  if (!file.ReadAt(offset, bytes, static_cast<size_t>(count))) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

std::string CertificateTableProblem(FileBytes& file) {
  Directory table;
  if (!ReadSecurityDirectory(file, table)) return "not a program";
  if (table.offset == 0 || table.size == 0) return "unsigned";
  const uint64_t tableEnd = uint64_t{table.offset} + table.size;
  if (tableEnd != file.Size()) return "data after the signature table";

  uint8_t header[kCertificateHeaderBytes];
  if (table.size < kCertificateHeaderBytes || !file.ReadAt(table.offset, header, sizeof header))
    return "damaged signature table";
  const uint32_t length = Le32(header);
  if (Le16(header + 4) != kCertificateRevision || Le16(header + 6) != kPkcsSignedData)
    return "not an Authenticode signature";

  const uint64_t blob = uint64_t{table.offset} + kCertificateHeaderBytes;
  const uint64_t der = DerSequenceLength(file, blob);
  if (der == 0 || blob + der > tableEnd) return "damaged signature";
  const uint64_t signedEnd = blob + der;
  // One entry: its length covers the blob, and what follows it up to the end of the
  // file is the entry's padding, a few zero bytes.
  if (length < kCertificateHeaderBytes + der || length > table.size) return "damaged signature table";
  const uint64_t trailing = tableEnd - signedEnd;
  if (trailing > kMaxPadding || !AllZero(file, signedEnd, trailing)) return "data after the signature";
  return {};
}

}  // namespace install
