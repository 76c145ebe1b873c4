// The check with keys: each signed site that a keyed program would refuse is an error,
// a file that expires within a week a warning, and the report shows every signature.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_run.h"
#include "test_signing_key.h"

namespace check {
namespace {

using test_signing::TestKey;

constexpr char kBase[] = "http://test.example/pdrop2/";
constexpr int64_t kNow = 1893456000;  // 2030-01-01T00:00:00Z

std::string Signed(const TestKey& key, const std::string& name, const std::string& extra = "",
                   const std::string& serial = "3") {
  return key.Sign(";pdrop2-file=" + name + "\r\n;pdrop2-serial=" + serial + "\r\n" + extra +
                  "[forceupdate]\r\nlatest=1.6.5.2288\r\n");
}

CheckRun CheckSigned(const std::string& general, const std::string& game, const std::vector<const TestKey*>& keys) {
  const std::map<std::string, std::string> files = {{std::string(kBase) + "pdrop.dat", general},
                                                    {std::string(kBase) + "games/18.dat", game}};
  const Fetcher server = [files](const std::string& address) {
    const auto found = files.find(address);
    return found == files.end() ? FetchResult{404, "", ""} : FetchResult{200, found->second, ""};
  };
  CheckKeys checkKeys;
  for (const TestKey* key : keys) checkKeys.keys.push_back(key->Public());
  checkKeys.now = kNow;
  return RunCheck(Site::Address(kBase), 18, server, nullptr, checkKeys);
}

using Where = std::tuple<Severity, std::string, std::string>;  // severity, kind, file

// The sites here have no background picture, so the framed window's layout warning
// comes with each of them; it says nothing about signatures.
std::vector<Where> Places(const Findings& findings) {
  std::vector<Where> places;
  for (const Finding& f : findings) {
    if (f.kind != "layout") places.emplace_back(f.severity, f.kind, f.file);
  }
  return places;
}

TEST(CheckKeys, EachSignedSiteAKeyedProgramWouldRefuseIsAnError) {
  const TestKey publisher, next, stranger;
  const std::string general = Signed(publisher, "pdrop.dat");
  const std::string game = Signed(next, "games/18.dat");
  std::string tampered = general;
  tampered[tampered.find("latest=1") + 7] = '2';
  const std::string expired = ";pdrop2-expires=2029-12-31T23:59:59Z\r\n";
  const std::string soon = ";pdrop2-expires=2030-01-03T00:00:00Z\r\n";
  const std::string later = ";pdrop2-expires=2030-01-08T00:00:01Z\r\n";
  constexpr Severity kError = Severity::kError, kWarning = Severity::kWarning;
  const struct {
    const char* what;
    std::string general, game;
    std::vector<Where> findings;
    const char* row;  // a part of the signatures section
  } cases[] = {
      {"both signed, by either key", general, game, {}, "games/18.dat  key 2, for games/18.dat, serial 3, no expiry"},
      {"expiring after a week", Signed(publisher, "pdrop.dat", later), game, {}, "(in 7 days)"},
      {"unsigned", "[forceupdate]\r\nlatest=1.6.5.2288\r\n", game, {{kError, "not-signed", "pdrop.dat"}},
       "pdrop.dat     not signed"},
      {"one changed byte", tampered, game, {{kError, "bad-signature", "pdrop.dat"}}, "signature does not verify"},
      {"a key not given", general, Signed(stranger, "games/18.dat"), {{kError, "bad-signature", "games/18.dat"}},
       "games/18.dat  signature does not verify"},
      {"the game's file as the general file", game, game, {{kError, "signed-name", "pdrop.dat"}},
       "pdrop.dat     key 2, for games/18.dat"},
      {"expired", general, Signed(next, "games/18.dat", expired), {{kError, "expired", "games/18.dat"}},
       "expires 2029-12-31T23:59:59Z (expired)"},
      {"expiring within a week", general, Signed(next, "games/18.dat", soon),
       {{kWarning, "expires-soon", "games/18.dat"}}, "(in 2 days)"},
      {"malformed", general + "\r\n", game, {{kError, "signature-format", "pdrop.dat"}}, "pdrop.dat     malformed"},
  };
  for (const auto& c : cases) {
    const CheckRun run = CheckSigned(c.general, c.game, {&publisher, &next});
    EXPECT_EQ(Places(run.findings), c.findings) << c.what << "\n" << run.report;
    EXPECT_NE(run.report.find(c.row), std::string::npos) << c.what << "\n" << run.report;
    EXPECT_EQ(run.exitCode, std::any_of(c.findings.begin(), c.findings.end(),
                                        [](const Where& w) { return std::get<0>(w) == kError; })
                                ? kErrorsFound
                                : kClean)
        << c.what;
  }
}

TEST(CheckKeys, WithoutKeysSignaturesAreNotLookedAt) {
  const CheckRun run = CheckSigned("[forceupdate]\r\nlatest=1.6.5.2288\r\n", "", {});
  EXPECT_EQ(run.exitCode, kClean) << run.report;
  EXPECT_EQ(run.report.find("signatures"), std::string::npos);
}

}  // namespace
}  // namespace check
