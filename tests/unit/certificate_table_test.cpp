// The certificate table's layout on small synthetic program images.
#include "install/trust/certificate_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class MemoryBytes final : public install::FileBytes {
 public:
  explicit MemoryBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() override { return bytes_.size(); }
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Little-endian, as the PE format stores its numbers. Bits above the low 16 are dropped, which
// Put32 relies on, and the vector must already reach at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v);
  Put16(b, at + 2, v >> 16);
}

// A program image as a signing tool lays it out; each field can be spoiled.
struct Image {
  bool pe32Plus = false;
  uint32_t directoryCount = 16;
  uint32_t derContents = 300;  // bytes inside the PKCS#7 SEQUENCE
  uint32_t padding = 4;        // zero bytes after the blob, inside the entry
  int32_t lengthAdjust = 0;    // added to the entry's dwLength
  uint16_t revision = 0x0200;
  uint16_t type = 0x0002;
  uint8_t lengthForm = 0x82;          // the DER length's first octet
  std::vector<uint8_t> paddingBytes;  // instead of zeros, when given
  std::vector<uint8_t> behindTable;   // bytes after the table, outside it
  bool noSignature = false;

  std::vector<uint8_t> Build() const {
    const size_t pe = 0x80;
    const size_t optional = pe + 24;
    // The fixed part is 96 bytes, or 112 for PE32+, and 16 directories of 8 bytes add 128. The
    // size stays the same when directoryCount is spoiled.
    const size_t optionalSize = pe32Plus ? 240 : 224;
    std::vector<uint8_t> b(0x400, 0);  // headers and some code
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, pe);
    Put32(b, pe, 0x00004550);
    Put16(b, pe + 20, optionalSize);
    Put16(b, optional, pe32Plus ? 0x20B : 0x10B);
    const size_t count = optional + (pe32Plus ? 108 : 92);
    const size_t dirs = optional + (pe32Plus ? 112 : 96);
    Put32(b, count, directoryCount);

    const size_t table = b.size();
    // A DER SEQUENCE: tag 0x30, then 0x82 for two length octets, high byte first, so 300 becomes
    // 01 2C. derContents has to stay below 65536 to fit them.
    std::vector<uint8_t> blob = {0x30, lengthForm, static_cast<uint8_t>(derContents >> 8),
                                 static_cast<uint8_t>(derContents)};
    blob.resize(4 + derContents, 0xA5);
    std::vector<uint8_t> pad = paddingBytes.empty() ? std::vector<uint8_t>(padding, 0) : paddingBytes;
    // With the defaults this is 8 + 304 + 4 = 316. A negative adjustment wraps in unsigned
    // arithmetic and so subtracts: -20 gives 296.
    const uint32_t entryLength = static_cast<uint32_t>(8 + blob.size() + pad.size()) + lengthAdjust;
    std::vector<uint8_t> entry(8, 0);
    Put32(entry, 0, entryLength);
    Put16(entry, 4, revision);
    Put16(entry, 6, type);
    if (!noSignature) {
      b.insert(b.end(), entry.begin(), entry.end());
      b.insert(b.end(), blob.begin(), blob.end());
      b.insert(b.end(), pad.begin(), pad.end());
      // Directory 4 is the certificate table. Unlike the other directories it holds a file offset,
      // not a memory address, so the position in b goes in directly.
      Put32(b, dirs + 4 * 8, static_cast<uint32_t>(table));
      // Measured before behindTable is appended, which leaves those bytes outside the table.
      // Without a signature both fields stay zero.
      Put32(b, dirs + 4 * 8 + 4, static_cast<uint32_t>(b.size() - table));
    }
    b.insert(b.end(), behindTable.begin(), behindTable.end());
    return b;
  }
};

std::string ProblemOf(const Image& image) {
  MemoryBytes bytes(image.Build());
  return install::CertificateTableProblem(bytes);
}

TEST(CertificateTable, SoundLayoutsAreAccepted) {
  // Header and blob take 312 bytes, already a multiple of 8. Seven is the most zero bytes that
  // aligning to 8 could ever need, and each smaller count passes too.
  for (uint32_t padding = 0; padding <= 7; ++padding) {
    Image image;
    image.padding = padding;
    EXPECT_EQ(ProblemOf(image), "") << padding;
  }
  Image wide;
  wide.pe32Plus = true;
  EXPECT_EQ(ProblemOf(wide), "");
  Image tiny;
  tiny.derContents = 0x7F;  // still written in long form with two octets: allowed
  EXPECT_EQ(ProblemOf(tiny), "");
}

TEST(CertificateTable, LayoutsThatHideDataOrLieAreRefused) {
  struct Case {
    const char* what;
    Image image;
    const char* problem;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* what, const char* problem, auto spoil) {
    Image image;
    spoil(image);
    cases.push_back({what, image, problem});
  };
  add("eight zero bytes after the blob: room for anything", "data after the signature",
      [](Image& i) { i.padding = 8; });
  add("a padding byte that is not zero", "data after the signature", [](Image& i) { i.paddingBytes = {0, 0, 'x', 0}; });
  add("bytes behind the table", "data after the signature table", [](Image& i) { i.behindTable = {'P', 'K', 3, 4}; });
  add("no table at all", "unsigned", [](Image& i) { i.noSignature = true; });
  add("another revision", "not an Authenticode signature", [](Image& i) { i.revision = 0x0100; });
  add("another certificate type", "not an Authenticode signature", [](Image& i) { i.type = 0x0001; });
  add("an indefinite DER length", "damaged signature", [](Image& i) { i.lengthForm = 0x80; });
  add("a DER length past the table", "damaged signature", [](Image& i) { i.derContents = 300, i.lengthForm = 0x83; });
  add("an entry shorter than its blob", "damaged signature table", [](Image& i) { i.lengthAdjust = -20; });
  add("an entry longer than the table", "damaged signature table", [](Image& i) { i.lengthAdjust = 8; });
  add("too few data directories", "not a program", [](Image& i) { i.directoryCount = 4; });
  for (const Case& c : cases) {
    EXPECT_EQ(ProblemOf(c.image), c.problem) << c.what;
  }
}

TEST(CertificateTable, NonProgramsAreRefused) {
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'M', 'Z'},
                                            std::vector<uint8_t>(100, 0), std::vector<uint8_t>(4096, 0xFF)}) {
    MemoryBytes file(bytes);
    EXPECT_EQ(install::CertificateTableProblem(file), "not a program") << bytes.size();
  }
  std::vector<uint8_t> farHeader = Image().Build();
  // So close to the top of 32 bits that adding the 24 bytes before the optional header would wrap
  // to 8 in 32-bit arithmetic, back inside the file.
  Put32(farHeader, 0x3C, 0xFFFFFFF0u);  // the PE header offset points past the file
  MemoryBytes file(farHeader);
  EXPECT_EQ(install::CertificateTableProblem(file), "not a program");
}

}  // namespace
