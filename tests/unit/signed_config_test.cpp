#include "config/signed_config.h"

#include <gtest/gtest.h>

#include "config/config_keys.h"
#include "config/signature_verify.h"
#include "test_signing_key.h"

using namespace config::signed_config;
using test_signing::TestKey;

namespace {

std::string Body(const std::string& name = "pdrop.dat", const std::string& serial = "5",
                 const std::string& extra = "") {
  return ";pdrop2-file=" + name + "\r\n;pdrop2-serial=" + serial + "\r\n" + extra + "[ui]\r\ncaption=x\r\n";
}

// A signature line whose DER parses; its value is irrelevant to the format checks.
const std::string kWellFormedSignature =
    ";pdrop2-signature=MEQCIAEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAiABAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQ="
    "=";

constexpr int64_t kJan2030 = 1893456000;  // 2030-01-01T00:00:00Z

}  // namespace

// Separates files without a signature line from files that have one but break the format, because
// callers can tolerate the first kind when no keys are required. Duplicate metadata, unknown
// pdrop2- lines and a signature line in the wrong place are all malformed. Serials must be plain
// decimal from 1 to 2^63 - 1: 9223372036854775808 is one too many, and 18446744073709551616 is
// 2^64, which would wrap to 0 in a careless 64-bit parser. The 18 in sig.substr(18) is the length
// of ";pdrop2-signature=".
TEST(SignedConfigFormat, MalformedAndUnsignedFiles) {
  const std::string sig = kWellFormedSignature;
  const struct {
    std::string bytes;
    FormatError error;
    std::string problem;
  } cases[] = {
      {"", FormatError::kUnsigned, "no signature line"},
      {"[ui]\r\ncaption=x\r\n", FormatError::kUnsigned, "no signature line"},
      {Body() + sig + "\r\n[ui]\r\n", FormatError::kMalformed, "the last line is not the signature line"},
      {Body() + sig + "\n", FormatError::kMalformed, "the last line is not"},  // only CR LF may follow it
      {Body() + sig + "\r\n\r\n", FormatError::kMalformed, "the last line is not"},
      {Body() + " " + sig.substr(0), FormatError::kMalformed, "the last line is not"},
      {Body() + ";pdrop2-signature=", FormatError::kMalformed, "no DER ECDSA signature"},
      {Body() + ";pdrop2-signature=MEQCIAEB", FormatError::kMalformed, "no DER ECDSA signature"},
      {Body() + sig + "=", FormatError::kMalformed, "no DER ECDSA signature"},
      {Body() + sig.substr(0, sig.size() - 1) + "\r", FormatError::kMalformed, "no DER ECDSA signature"},
      {Body() + ";pdrop2-signature= " + sig.substr(18), FormatError::kMalformed, "no DER ECDSA signature"},
      {"[ui]\r\n" + sig, FormatError::kMalformed, "no pdrop2-file line"},
      {";pdrop2-file=pdrop.dat\r\n" + sig, FormatError::kMalformed, "no pdrop2-serial line"},
      {Body() + ";pdrop2-file=pdrop.dat\r\n" + sig, FormatError::kMalformed, "line 5: a second pdrop2-file line"},
      {Body("pdrop.dat", "5", ";pdrop2-serial=6\r\n") + sig, FormatError::kMalformed, "line 3: a second pdrop2-serial"},
      {Body("pdrop.dat", "5", ";pdrop2-expires=2030-01-01T00:00:00Z\r\n;pdrop2-expires=2031-01-01T00:00:00Z\r\n") + sig,
       FormatError::kMalformed, "line 4: a second pdrop2-expires"},
      {Body("") + sig, FormatError::kMalformed, "line 1: pdrop2-file is empty"},
      {Body("pdrop.dat", "0") + sig, FormatError::kMalformed, "line 2: pdrop2-serial is not a number"},
      {Body("pdrop.dat", "05") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", "-5") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", " 5") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", "5x") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", "9223372036854775808") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", "18446744073709551616") + sig, FormatError::kMalformed, "pdrop2-serial is not a number"},
      {Body("pdrop.dat", "5", ";pdrop2-expires=2030-02-30T00:00:00Z\r\n") + sig, FormatError::kMalformed,
       "line 3: pdrop2-expires is not a time"},
      {Body("pdrop.dat", "5", ";pdrop2-expires=2030-01-01 00:00:00Z\r\n") + sig, FormatError::kMalformed,
       "pdrop2-expires is not a time"},
      {Body("pdrop.dat", "5", ";pdrop2-expires=\r\n") + sig, FormatError::kMalformed, "pdrop2-expires is not a time"},
      {Body("pdrop.dat", "5", ";pdrop2-comment=hello\r\n") + sig, FormatError::kMalformed,
       "line 3: an unknown line pdrop2-comment"},
      {Body("pdrop.dat", "5", ";pdrop2-a\rb=1\r\n") + sig, FormatError::kMalformed, "line 3: an unknown pdrop2- line"},
      {Body("pdrop.dat", "5", ";pdrop2-file\r\n") + sig, FormatError::kMalformed, "line 3: a pdrop2- line without"},
      {Body("pdrop.dat", "5", sig + "\r\n") + sig, FormatError::kMalformed,
       "line 3: a signature line that is not the last line"},
      {Body("pdrop.dat", "5", ";pdrop2-sha256=http://a/b.png " + std::string(63, 'a') + "\r\n") + sig,
       FormatError::kMalformed, "line 3: pdrop2-sha256 is not an address, a blank and 64 hexadecimal digits"},
      {Body("pdrop.dat", "5", ";pdrop2-sha256=http://a/b.png " + std::string(63, 'a') + "g\r\n") + sig,
       FormatError::kMalformed, "pdrop2-sha256 is not"},
      {Body("pdrop.dat", "5", ";pdrop2-sha256=" + std::string(64, 'a') + "\r\n") + sig, FormatError::kMalformed,
       "pdrop2-sha256 is not"},
      {Body("pdrop.dat", "5", ";pdrop2-sha256= " + std::string(64, 'a') + "\r\n") + sig, FormatError::kMalformed,
       "pdrop2-sha256 is not"},
      {Body("pdrop.dat", "5",
            ";pdrop2-sha256=http://a/b.png " + std::string(64, 'a') + "\r\n;pdrop2-sha256=http://a/b.png " +
                std::string(64, 'b') + "\r\n") +
           sig,
       FormatError::kMalformed, "line 4: a second pdrop2-sha256 line for one address"},
  };
  for (const auto& c : cases) {
    // The file content serves as the trace, since the rows have no names of their own.
    SCOPED_TRACE(c.bytes);
    SignedFile file;
    std::string problem;
    EXPECT_EQ(ParseSignedFile(c.bytes, file, problem), c.error);
    // A substring match, so rows can leave out the line number or the end of a message.
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(SignedConfigFormat, WellFormedFileGivesItsFieldsAndTheBytesBeforeTheSignature) {
  // Metadata anywhere before the signature, LF line ends, a byte order mark first, and
  // comments that merely look alike.
  const std::string body =
      "\xef\xbb\xbf[ui]\ncaption=x\n;pdrop2-file=games/18.dat\n;pdrop2-serial=9223372036854775807\n"
      ";pdrop2-expires=2030-01-01T00:00:00Z\n;pdrop2signature=not ours\n; pdrop2-file=x\n";
  for (const std::string end : {"", "\r\n"}) {
    SignedFile file;
    std::string problem;
    const std::string bytes = body + kWellFormedSignature + end;
    ASSERT_EQ(ParseSignedFile(bytes, file, problem), FormatError::kNone) << problem;
    EXPECT_EQ(file.fileName, "games/18.dat");
    EXPECT_EQ(file.serial, 9223372036854775807ULL);
    EXPECT_TRUE(file.hasExpiry);
    EXPECT_EQ(file.expires, kJan2030);
    EXPECT_EQ(file.signedPart, body);
    EXPECT_EQ(file.signature.r, std::string(32, '\1'));
    EXPECT_TRUE(file.pictures.empty());
  }
}

TEST(SignedConfigFormat, PictureLinesGiveAddressesAsWrittenAndTheirHashes) {
  // The address is everything before the last blank, blanks and letter case kept.
  const std::string body = Body("pdrop.dat", "5",
                                ";pdrop2-sha256=http://a/Skin.PNG 00112233445566778899aabbccddeeff"
                                "00112233445566778899AABBCCDDEEFF\r\n"
                                ";pdrop2-sha256=http://a/my picture.jpg " +
                                    std::string(64, 'f') + "\r\n");
  SignedFile file;
  std::string problem;
  ASSERT_EQ(ParseSignedFile(body + kWellFormedSignature, file, problem), FormatError::kNone) << problem;
  ASSERT_EQ(file.pictures.size(), 2u);
  EXPECT_EQ(file.pictures[0].address, "http://a/Skin.PNG");
  const std::string half("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
  EXPECT_EQ(file.pictures[0].sha256, half + half);
  EXPECT_EQ(file.pictures[1].address, "http://a/my picture.jpg");
  EXPECT_EQ(file.pictures[1].sha256, std::string(32, '\xff'));
}

TEST(SignedConfigFormat, UtcTimes) {
  const std::pair<const char*, int64_t> good[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2030-01-01T00:00:00Z", kJan2030},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2000-02-29T12:00:00Z", 951825600},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"1969-12-31T23:59:59Z", -1},
      {"0000-01-01T00:00:00Z", -62167219200},
      {"0000-03-01T00:00:00Z", -62162035200},
  };
  for (const auto& [text, seconds] : good) {
    int64_t parsed = 0;
    EXPECT_TRUE(ParseUtcTime(text, parsed)) << text;
    EXPECT_EQ(parsed, seconds) << text;
  }
  for (const char* bad :
       {"2023-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "2030-13-01T00:00:00Z", "2030-00-01T00:00:00Z",
        "2030-01-00T00:00:00Z", "2030-04-31T00:00:00Z", "2030-01-01T24:00:00Z", "2030-01-01T00:60:00Z",
        "2030-01-01T00:00:60Z", "2030-01-01T00:00:00", "2030-01-01T00:00:00+00:00", "2030-1-01T00:00:00Z",
        "2030-01-01t00:00:00Z", "+030-01-01T00:00:00Z", "2030-01-01T00:00:00Z "}) {
    int64_t parsed = 0;
    EXPECT_FALSE(ParseUtcTime(bad, parsed)) << bad;
  }
}

TEST(SignedConfigFormat, Base64IsStrict) {
  std::string bytes;
  EXPECT_TRUE(DecodeBase64("", bytes));
  EXPECT_TRUE(DecodeBase64("TWFu", bytes));
  EXPECT_EQ(bytes, "Man");
  EXPECT_TRUE(DecodeBase64("TWE=", bytes));
  EXPECT_EQ(bytes, "Ma");
  EXPECT_TRUE(DecodeBase64("TQ==", bytes));
  EXPECT_EQ(bytes, "M");
  for (const char* bad :
       {"TWF", "TQ=", "TQ", "TWE", "T===", "TQ=A", "=QAA", "TWFu TWFu", "TWFu\n", "TW-u", "TR==", "TWF=", "TQ==TWFu"}) {
    EXPECT_FALSE(DecodeBase64(bad, bytes)) << bad;
  }
}

TEST(SignedConfigFormat, DerSignaturesAreStrict) {
  const std::string r32(32, '\x7f');
  const auto integer = [](const std::string& value) { return std::string("\x02") + char(value.size()) + value; };
  const auto sequence = [](const std::string& content) { return std::string("\x30") + char(content.size()) + content; };
  Signature signature;
  ASSERT_TRUE(ParseDerSignature(sequence(integer(r32) + integer(std::string(1, '\x01'))), signature));
  EXPECT_EQ(signature.r, r32);
  EXPECT_EQ(signature.s, std::string(31, '\0') + '\x01');
  ASSERT_TRUE(ParseDerSignature(sequence(integer('\0' + std::string(32, '\xff')) + integer("\x01")), signature));
  EXPECT_EQ(signature.r, std::string(32, '\xff'));

  const std::string bad[] = {
      "",
      sequence(integer(r32)),                                         // one integer
      sequence(integer(r32) + integer("\x01") + integer("\x01")),     // three
      sequence(integer(r32) + integer("\x01")) + "x",                 // bytes after it
      sequence(integer(r32) + integer("\x01")).substr(0, 30),         // cut short
      sequence(integer(std::string(33, '\x01')) + integer("\x01")),   // too long
      sequence(integer("\x80") + integer("\x01")),                    // negative
      sequence(integer(std::string("\0\x01", 2)) + integer("\x01")),  // not minimal
      sequence(integer("") + integer("\x01")),                        // empty integer
      sequence(integer(r32) + "\x03\x01\x01"),                        // not an integer
      "\x31" + sequence(integer(r32) + integer("\x01")).substr(1),    // not a sequence
      "\x30\x81\x06" + integer("\x01") + integer("\x01"),             // long-form length
  };
  for (const std::string& der : bad) EXPECT_FALSE(ParseDerSignature(der, signature)) << testing::PrintToString(der);
}

TEST(SignedConfigKeys, TheSettingHoldsUpToTwoP256Keys) {
  const std::string a =
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEGwE6XOuJoDgZQ1n3SvWoNcKAuBRQoh+HtMeA9iXoc/FP2Zy60oBE9WckPT/"
      "n6FmGucFOxOIIvpQJ08qPe+00XA==";
  std::vector<PublicKey> keys;
  std::string problem;
  EXPECT_TRUE(ParseKeyList("", keys, problem));
  EXPECT_TRUE(keys.empty());
  ASSERT_TRUE(ParseKeyList(a, keys, problem)) << problem;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].x.size(), 32u);
  EXPECT_EQ(keys[0].x[0], '\x1b');
  ASSERT_TRUE(ParseKeyList(a + ";" + a, keys, problem));
  EXPECT_EQ(keys.size(), 2u);
  const std::pair<std::string, std::string> bad[] = {
      {a + ";" + a + ";" + a, "more than 2 keys"},
      {a + ";", "key 2 is not"},
      {";" + a, "key 1 is not"},
      {a.substr(0, 120), "key 1 is not"},                                       // a byte short
      {"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAC" + a.substr(36), "key 1 is not"},  // compressed point marker
      {a + " ", "key 1 is not"},
  };
  for (const auto& [setting, why] : bad) {
    EXPECT_FALSE(ParseKeyList(setting, keys, problem)) << setting;
    EXPECT_NE(problem.find(why), std::string::npos) << problem;
  }
  EXPECT_TRUE(ReadTrustedKeys("").keys.empty());
  EXPECT_FALSE(ReadTrustedKeys("").required);
  // A broken setting still demands signatures: it never opens the door to unsigned files.
  EXPECT_TRUE(ReadTrustedKeys("nonsense").required);
  EXPECT_TRUE(ReadTrustedKeys("nonsense").keys.empty());
  EXPECT_EQ(ReadTrustedKeys(a.c_str(), 12).minimumSerial, 12u);
}

TEST(SignedConfigJudge, OnlyASignedFreshFileForTheRequestedNameIsAccepted) {
  const TestKey publisher, nextPublisher, stranger;
  const std::vector<PublicKey> keys = {publisher.Public(), nextPublisher.Public()};
  const Expectations general{"pdrop.dat", kJan2030, 5};
  const std::string expiring = ";pdrop2-expires=2030-01-01T00:00:01Z\r\n";
  std::string tampered = publisher.Sign(Body());
  tampered[tampered.find("caption=x") + 8] = 'y';
  std::string withoutBreak = publisher.Sign(Body());
  withoutBreak.resize(withoutBreak.size() - 2);

  const struct {
    const char* what;
    std::string bytes;
    Expectations expected;
    bool accepted;
    std::string reason;
  } cases[] = {
      {"signed", publisher.Sign(Body()), general, true, ""},
      {"second key", nextPublisher.Sign(Body()), general, true, ""},
      {"same serial again", publisher.Sign(Body("pdrop.dat", "5")), general, true, ""},
      {"expires a second later", publisher.Sign(Body("pdrop.dat", "6", expiring)), general, true, ""},
      {"no line break after the signature", withoutBreak, general, true, ""},
      {"one byte changed", tampered, general, false, "bad signature"},
      {"unknown key", stranger.Sign(Body()), general, false, "bad signature"},
      {"unsigned", Body(), general, false, "not signed"},
      {"malformed", Body() + kWellFormedSignature + "\r\n\r\n", general, false,
       "malformed, the last line is not the signature line"},
      {"game file under general name", publisher.Sign(Body("games/18.dat")), general, false, "signed for another file"},
      {"name differs in case", publisher.Sign(Body("PDROP.DAT")), general, false, "signed for another file"},
      {"expired now", publisher.Sign(Body("pdrop.dat", "6", ";pdrop2-expires=2030-01-01T00:00:00Z\r\n")), general,
       false, "expired"},
      {"lower serial", publisher.Sign(Body("pdrop.dat", "4")), general, false, "serial 4 is lower than 5"},
      // The build's floor holds where the machine kept no serial, and over a lower one.
      {"at the floor on a fresh machine",
       publisher.Sign(Body("pdrop.dat", "3")),
       {"pdrop.dat", kJan2030, 0, 3},
       true,
       ""},
      {"below the floor on a fresh machine",
       publisher.Sign(Body("pdrop.dat", "2")),
       {"pdrop.dat", kJan2030, 0, 3},
       false,
       "serial 2 is below the build's minimum 3"},
      {"below the floor, above the kept serial",
       publisher.Sign(Body("pdrop.dat", "6")),
       {"pdrop.dat", kJan2030, 5, 9},
       false,
       "serial 6 is below the build's minimum 9"},
      {"above the floor, below the kept serial",
       publisher.Sign(Body("pdrop.dat", "6")),
       {"pdrop.dat", kJan2030, 7, 3},
       false,
       "serial 6 is lower than 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict verdict = Judge(c.bytes, c.expected, keys, SystemVerify);
    EXPECT_EQ(verdict.accepted, c.accepted);
    EXPECT_EQ(verdict.reason, c.reason);
  }
  EXPECT_EQ(Judge(publisher.Sign(Body("pdrop.dat", "77")), general, keys, SystemVerify).serial, 77u);
}

TEST(SignedConfigJudge, TheSignatureCoversTheWholeFileUpToTheSignatureLine) {
  const TestKey publisher;
  const std::vector<PublicKey> keys = {publisher.Public()};
  const std::string signedFile = publisher.Sign(Body());
  const Expectations expected{"pdrop.dat", kJan2030, 0};
  // Without this check the refusals below would prove nothing, as a file that is bad from the
  // start would pass them all.
  ASSERT_TRUE(Judge(signedFile, expected, keys, SystemVerify).accepted);
  const size_t signatureAt = signedFile.find(";pdrop2-signature=");
  // Every byte before the signature line counts, its line breaks included.
  for (size_t at = 0; at < signatureAt; ++at) {
    std::string changed = signedFile;
    // Flipping one bit guarantees a different byte, for example c becomes C and CR becomes a
    // hyphen. Some changes break the format and others just the signature, so the loop looks at
    // the refusal and not at its reason.
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(Judge(changed, expected, keys, SystemVerify).accepted) << at;
  }
  // Changes of length at the front are refused as well: a missing first byte, and an empty line
  // added before it.
  EXPECT_FALSE(Judge(signedFile.substr(1), expected, keys, SystemVerify).accepted);
  EXPECT_FALSE(Judge("\n" + signedFile, expected, keys, SystemVerify).accepted);
}
