// The check with keys: each signed site that a keyed program would refuse is an error,
// a file that expires within a week a warning, and the report shows every signature.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_run.h"
#include "platform/sha256.h"
#include "test_signing_key.h"

namespace check {
namespace {

using test_signing::TestKey;

// Site addresses and the names in the served map are both built from this base, so it must keep
// its final slash.
constexpr char kBase[] = "http://test.example/pdrop2/";
// A fixed time handed to the check, so that the expiry dates and the counts of days in the
// expected rows hold whenever the tests run.
constexpr int64_t kNow = 1893456000;  // 2030-01-01T00:00:00Z
// A whole header line with its line end, ready to be put between others. 2030 has 365 days, which
// is the count the report shows.
const std::string kInAYear = ";pdrop2-expires=2031-01-01T00:00:00Z\r\n";

// Builds the text of a file and has the key sign it. The extra argument must consist of whole
// lines, each with its own line end, and an empty one leaves the expiry out. The content follows
// the [forceupdate] entries, so it must open its own section if it belongs in another.
std::string Signed(const TestKey& key, const std::string& name, const std::string& extra = kInAYear,
                   const std::string& serial = "3", const std::string& content = "") {
  // The file's name is part of the signed text, so a file served under another name can be told
  // from one in its right place even though its signature verifies.
  return key.Sign(";pdrop2-file=" + name + "\r\n;pdrop2-serial=" + serial + "\r\n" + extra +
                  "[forceupdate]\r\nlatest=1.6.5.2288\r\n" + content);
}

// Serves the two files, and any further addresses in more, and runs the check at the fixed time.
// The order of the keys counts, since the report numbers them from 1: with publisher and next, a
// file signed by next shows key 2.
CheckRun CheckSigned(const std::string& general, const std::string& game, const std::vector<const TestKey*>& keys,
                     uint64_t minimumSerial = 0, const std::map<std::string, std::string>& more = {}) {
  std::map<std::string, std::string> files = {{std::string(kBase) + "pdrop.dat", general},
                                              {std::string(kBase) + "games/18.dat", game}};
  // insert leaves entries that exist alone, so more can add pictures but cannot replace either
  // configuration file.
  files.insert(more.begin(), more.end());
  // The map is captured by copy, so the fetcher does not depend on this function's locals. An
  // address not in the map is answered with 404.
  const Fetcher server = [files](const std::string& address) {
    const auto found = files.find(address);
    return found == files.end() ? FetchResult{404, "", ""} : FetchResult{200, found->second, ""};
  };
  CheckKeys checkKeys;
  for (const TestKey* key : keys) checkKeys.keys.push_back(key->Public());
  checkKeys.now = kNow;
  checkKeys.minimumSerial = minimumSerial;
  // nullptr takes the place of the installer fetcher so that the keys can follow it; these tests
  // ask for no installer.
  return RunCheck(Site::Address(kBase), 18, server, nullptr, checkKeys);
}

using Where = std::tuple<Severity, std::string, std::string>;  // severity, kind, file

// The sites here have no background picture, so the framed window's layout warning
// comes with each of them; it says nothing about signatures.
std::vector<Where> Places(const Findings& findings) {
  // Keeps the order of the findings but drops the line numbers, since signature findings concern a
  // whole file.
  std::vector<Where> places;
  for (const Finding& f : findings) {
    if (f.kind != "layout") places.emplace_back(f.severity, f.kind, f.file);
  }
  return places;
}

TEST(CheckKeys, EachSignedSiteAKeyedProgramWouldRefuseIsAnError) {
  // Only publisher and next are given to the check. Stranger signs properly too, but its key is
  // never passed in, so its signature cannot be verified.
  const TestKey publisher, next, stranger;
  const std::string general = Signed(publisher, "pdrop.dat");
  const std::string game = Signed(next, "games/18.dat");
  std::string tampered = general;
  // "latest=" is 7 characters long, so this changes the 1 after it to 2 once the text is signed.
  // The length and the form of the signature stay the same, and only the verification can notice.
  tampered[tampered.find("latest=1") + 7] = '2';
  // The three dates lie around the limits: one second before the fixed time, two days after it,
  // and one second more than seven days after it. The last brings no warning and is shown as 7
  // days, since a part of a day is not counted.
  const std::string expired = ";pdrop2-expires=2029-12-31T23:59:59Z\r\n";
  const std::string soon = ";pdrop2-expires=2030-01-03T00:00:00Z\r\n";
  const std::string later = ";pdrop2-expires=2030-01-08T00:00:01Z\r\n";
  constexpr Severity kError = Severity::kError, kWarning = Severity::kWarning;
  // Rows that leave out the last member get a minimum serial of 0. Serial 3 passes a minimum of 3
  // and fails one of 4, which fixes the limit as inclusive.
  const struct {
    const char* what;
    std::string general, game;
    std::vector<Where> findings;
    const char* row;  // a part of the signatures section
    uint64_t minimumSerial = 0;
  } cases[] = {
      {"both signed, by either key",
       general,
       game,
       {},
       "games/18.dat  key 2, for games/18.dat, serial 3, expires 2031-01-01T00:00:00Z (in 365 days)"},
      {"never expiring",
       general,
       Signed(next, "games/18.dat", ""),
       {{kWarning, "no-expiry", "games/18.dat"}},
       "games/18.dat  key 2, for games/18.dat, serial 3, no expiry"},
      {"at the build's minimum serial", general, game, {}, "none below serial 3", 3},
      {"below the build's minimum serial",
       general,
       game,
       // Both refused, so neither names the newest version either.
       {{kError, "below-minimum", "pdrop.dat"},
        {kError, "version", "pdrop.dat"},
        {kError, "below-minimum", "games/18.dat"}},
       "serial 3",
       4},
      {"expiring after a week", Signed(publisher, "pdrop.dat", later), game, {}, "(in 7 days)"},
      {"unsigned",
       "[forceupdate]\r\nlatest=1.6.5.2288\r\n",
       game,
       {{kError, "not-signed", "pdrop.dat"}},
       "pdrop.dat     not signed"},
      {"one changed byte", tampered, game, {{kError, "bad-signature", "pdrop.dat"}}, "signature does not verify"},
      {"a key not given",
       general,
       Signed(stranger, "games/18.dat"),
       {{kError, "bad-signature", "games/18.dat"}},
       "games/18.dat  signature does not verify"},
      {"the game's file as the general file",
       game,
       game,
       {{kError, "signed-name", "pdrop.dat"}},
       "pdrop.dat     key 2, for games/18.dat"},
      {"expired",
       general,
       Signed(next, "games/18.dat", expired),
       {{kError, "expired", "games/18.dat"}},
       "expires 2029-12-31T23:59:59Z (expired)"},
      {"expiring within a week",
       general,
       Signed(next, "games/18.dat", soon),
       {{kWarning, "expires-soon", "games/18.dat"}},
       "(in 2 days)"},
      {"malformed", general + "\r\n", game, {{kError, "signature-format", "pdrop.dat"}}, "pdrop.dat     malformed"},
  };
  for (const auto& c : cases) {
    // Publisher is key 1 and next is key 2 in every case, as the expected rows assume.
    const CheckRun run = CheckSigned(c.general, c.game, {&publisher, &next}, c.minimumSerial);
    EXPECT_EQ(Places(run.findings), c.findings) << c.what << "\n" << run.report;
    EXPECT_NE(run.report.find(c.row), std::string::npos) << c.what << "\n" << run.report;
    // The expected exit code is worked out from the case's own list, so a row with warnings alone
    // must end clean.
    EXPECT_EQ(run.exitCode,
              std::any_of(c.findings.begin(), c.findings.end(), [](const Where& w) { return std::get<0>(w) == kError; })
                  ? kErrorsFound
                  : kClean)
        << c.what;
  }
}

// A keyed program fetches only the pictures an accepted file vouches for, and decodes
// only bytes of the hash it gives; the check says so for each picture.
TEST(CheckKeys, EachPictureIsCheckedAgainstItsSignedHash) {
  // Opened in binary mode, because a translated line end would change the bytes and with them the
  // hash.
  std::ifstream in(PDROP_TEST_DATA "/header_372x80.jpg", std::ios::binary);
  const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A picture that could not be opened gives an empty string, which would leave the middle byte
  // changed below out of range.
  ASSERT_FALSE(header.empty());
  std::string hex;
  // Writes each byte as two hex digits, high half first: 0xAF becomes "af". The comma keeps both
  // appends in the loop's single statement.
  for (unsigned char c : platform::Sha256(header)) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  const std::string address = "http://test.example/pdrop2/header.jpg";
  const std::string names = "[ui]\r\nheaderImg=" + address + "\r\n";
  // Ties the hash to the exact address that the headerImg entry gives. The line goes into the
  // signed part of the file, next to the expiry.
  const std::string vouched = ";pdrop2-sha256=" + address + " " + hex + "\r\n";
  std::string changed = header;
  // Flips one bit in the middle of the picture, so its size and its opening bytes stay as they
  // were while its hash no longer matches.
  changed[changed.size() / 2] ^= 1;
  const TestKey publisher;
  const std::string game = Signed(publisher, "games/18.dat");
  // The third case serves the right bytes and still expects an error, because a picture that no
  // signed file lists is not fetched at all.
  const struct {
    const char* what;
    std::string general;
    std::string served;
    const char* summary;
    std::vector<Where> findings;
  } cases[] = {
      {"vouched for",
       Signed(publisher, "pdrop.dat", kInAYear + vouched, "3", names),
       header,
       "372 x 80 JPEG, signed hash matches",
       {}},
      {"other bytes served",
       Signed(publisher, "pdrop.dat", kInAYear + vouched, "3", names),
       changed,
       "refused: its bytes do not match the signed hash",
       {{Severity::kError, "picture-hash", "pdrop.dat"}}},
      {"not vouched for",
       Signed(publisher, "pdrop.dat", kInAYear, "3", names),
       header,
       "never fetched: no signed file vouches for it",
       {{Severity::kError, "picture-not-vouched", "pdrop.dat"}}},
  };
  for (const auto& c : cases) {
    const CheckRun run = CheckSigned(c.general, game, {&publisher}, 0, {{address, c.served}});
    // The two spaces before and the line break after make the summary match a whole column to the
    // end of its row, not a part of a longer remark.
    EXPECT_NE(run.report.find(std::string("  ") + c.summary + "\n"), std::string::npos) << c.what << "\n" << run.report;
    std::vector<Where> places = Places(run.findings);
    EXPECT_EQ(places, c.findings) << c.what << "\n" << run.report;
  }
}

// The same unsigned text gives a not-signed error when keys are passed. With an empty list the run
// is clean and the report has no word about signatures.
TEST(CheckKeys, WithoutKeysSignaturesAreNotLookedAt) {
  const CheckRun run = CheckSigned("[forceupdate]\r\nlatest=1.6.5.2288\r\n", "", {});
  EXPECT_EQ(run.exitCode, kClean) << run.report;
  EXPECT_EQ(run.report.find("signatures"), std::string::npos);
}

}  // namespace
}  // namespace check
