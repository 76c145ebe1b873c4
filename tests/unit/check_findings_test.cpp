// The configuration check over small sites served by a fake: each broken configuration
// gives exactly its finding, at its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_run.h"
#include "check/effective_config.h"
#include "check/report.h"
#include "config/ini_file.h"
#include "ui/progress_math.h"

namespace check {
namespace {

constexpr char kBase[] = "http://test.example/pdrop2/";
constexpr char kGeneral[] = "pdrop.dat";
constexpr char kGame[] = "games/18.dat";

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(PDROP_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A web server holding the two files and the pictures of tests/data below kBase.
class FakeServer {
 public:
  FakeServer(std::optional<std::string> general, std::optional<std::string> game) {
    if (general) answers_[std::string(kBase) + kGeneral] = {200, *general, ""};
    if (game) answers_[std::string(kBase) + kGame] = {200, *game, ""};
    for (const char* picture : {"header_372x80.jpg", "truncated.png", "huge_60000.png", "rgba.png"}) {
      answers_[std::string(kBase) + picture] = {200, Fixture(picture), ""};
    }
  }

  void Answer(const std::string& name, FetchResult answer) { answers_[std::string(kBase) + name] = answer; }

  FetchResult operator()(const std::string& address) const {
    if (address == std::string(kBase) + "huge_file.png") return {200, std::string(kMaxFetchBytes, 'x'), ""};
    const auto found = answers_.find(address);
    return found == answers_.end() ? FetchResult{404, "", ""} : found->second;
  }

 private:
  std::map<std::string, FetchResult> answers_;
};

CheckRun CheckSite(const FakeServer& server) { return RunCheck(Site::Address(kBase), 18, server); }

using Where = std::tuple<Severity, std::string, std::string, int>;  // severity, kind, file, line

std::vector<Where> Places(const Findings& findings) {
  std::vector<Where> places;
  for (const Finding& f : findings) places.emplace_back(f.severity, f.kind, f.file, f.line);
  return places;
}

std::string Describe(const Findings& findings) {
  std::string text;
  for (const Finding& f : findings) text += f.file + ":" + std::to_string(f.line) + " " + f.kind + " " + f.message + "\n";
  return text;
}

constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;

TEST(ConfigurationCheck, EachBrokenConfigurationGivesItsFindingAtItsLine) {
  const std::string longValue(IniFile::kMaxValueBytes + 1, 'v');
  std::string crowdedSection = "[forceupdate]\n";
  for (int i = 0; i < 40; ++i) crowdedSection += "1.0.0." + std::to_string(i) + "=" + std::string(990, '0') + "1\n";
  const struct {
    const char* what;
    std::string general;
    std::string game;
    std::vector<Where> findings;
    const char* saying;  // a part of one finding's sentence
  } cases[] = {
      {"latest with two parts", "[forceupdate]\nlatest=1.7\n", "",
       {{kError, "version", kGeneral, 2}}, "read as 0.0.1.7"},
      {"latest with a part past 65535", "[forceupdate]\nlatest=1.6.5.70000\n", "",
       {{kError, "version", kGeneral, 2}}, "read as 1.6.6.4464"},
      {"an entry named with a leading zero", "[forceupdate]\n1.06.5.2282=1\n", "",
       {{kError, "version", kGeneral, 2}}, "matches no installed copy"},
      {"force level 3", "[forceupdate]\n0=3\n", "", {{kError, "force-level", kGeneral, 2}}, "outside 0 to 2"},
      {"no latest anywhere", "[forceupdate]\n; latest=1.6.5.2288\n", "[forceupdate]\n1.6.5.2282=1\n",
       {{kError, "version", kGeneral, 0}}, "read as 0.0.0.0"},
      {"force level in words", "", "[forceupdate]\nlatest=1.6.5.2288\n1.6.5.2282=yes\n",
       {{kError, "force-level", kGame, 3}}, "read as 0"},
      {"progress with one %s too many", "", "[ui]\nprogress=%s/s, %d s, %s\n",
       {{kError, "template", kGame, 2}}, "gives only the speed text (%s) and then the seconds left (%d)"},
      {"description given a number", "[ui]\ndescription=%d\n", "",
       {{kError, "template", kGeneral, 2}}, "receives the game's title"},
      {"a wide conversion", "[ui]\ndescription=%S\n", "",
       {{kError, "template", kGeneral, 2}}, "never gives"},
      {"a lone percent sign", "[ui]\nprogress=%s/s, 100% %d\n", "",
       {{kWarning, "template", kGeneral, 2}}, "write %% for a percent sign"},
      {"installer by ftp", "[forceupdate]\nurl=ftp://files.example/setup.exe\n", "",
       {{kError, "address", kGeneral, 2}}, "installer cannot be downloaded"},
      {"link without scheme", "[ui]\n\nwebLink1URL=www.example.com\n", "",
       {{kError, "address", kGeneral, 3}}, "does not open it"},
      {"GIF header picture", "[ui]\nheaderImg=http://test.example/pdrop2/skin.gif\n", "",
       {{kError, "picture-type", kGeneral, 2}}, ".gif"},
      {"header picture with a query", "[ui]\nheaderImg=http://test.example/pdrop2/skin.png?v=2\n", "",
       {{kError, "picture-type", kGeneral, 2}}, ".png?v=2"},
      {"cut-off PNG", "[ui]\nbackgroundImg=http://test.example/pdrop2/truncated.png\n", "",
       {{kError, "picture", kGeneral, 2}}, "do not decode as a PNG"},
      {"picture past the pixel limit", "[ui]\nbackgroundImg=http://test.example/pdrop2/huge_60000.png\n", "",
       {{kError, "picture", kGeneral, 2}}, "16777216 pixels"},
      {"picture file past the size limit", "[ui]\ncloseImg=http://test.example/pdrop2/huge_file.png\n", "",
       {{kError, "picture", kGeneral, 2}}, "stops the transfer"},
      {"missing picture", "", "[ui]\nheaderImg=http://test.example/pdrop2/none.jpg\n",
       {{kWarning, "picture-fetch", kGame, 2}}, "HTTP 404"},
      {"value past 4,095 bytes", "[ui]\ncaption=" + longValue + "\n", "",
       {{kError, "cut", kGeneral, 2}}, "reads only the first 4095"},
      {"force-update section past 32,767 bytes", crowdedSection, "",
       {{kError, "cut", kGeneral, 34}}, "this entry and the 7 after it"},
      {"bytes that are not GBK", "[ui]\ncaption=ok\ncaption2\xFF=x\n", "",
       {{kError, "gbk", kGeneral, 3}, {kWarning, "unknown-key", kGeneral, 3}}, "byte 0xFF at column 9"},
      {"UTF-8 text", "[ui]\ncaption=\xE6\xBE\x9C\xE5\xB7\x9D\n", "",
       {{kWarning, "utf8", kGeneral, 2}}, "save the file as GBK"},
      {"misspelt latest", "[forceupdate]\nlastest=1.6.5.2288\n", "",
       {{kWarning, "unknown-key", kGeneral, 2}}, "did you mean latest?"},
      {"misspelt ui key", "", "[ui]\nCaptoin=x\n", {{kWarning, "unknown-key", kGame, 2}}, "did you mean caption?"},
      {"a ui key under forceupdate", "[forceupdate]\ncaption=x\n", "",
       {{kWarning, "unknown-key", kGeneral, 2}}, "belongs in [ui]"},
      {"misspelt section", "[forceupdte]\nlatest=1.6.5.2288\n", "",
       {{kError, "version", kGeneral, 0}, {kWarning, "unknown-section", kGeneral, 1}},
       "did you mean [forceupdate]?"},
      {"short colour", "[ui]\nCaptionColor=#12\n", "", {{kWarning, "color", kGeneral, 2}}, "read as #120000"},
      {"colour without #", "[ui]\nwebLink1Color=1b5d9b\n", "", {{kWarning, "color", kGeneral, 2}}, "#FFFFFF"},
      {"a number with a unit", "[ui]\ncaptionX=40px\n", "", {{kWarning, "number", kGeneral, 2}}, "read as 40"},
      {"a line without =", "[ui]\ncaption\n", "", {{kWarning, "not-an-entry", kGeneral, 2}}, "sets nothing"},
      {"a repeated key", "[ui]\ncaption=a\nCAPTION=b\n", "",
       {{kWarning, "duplicate", kGeneral, 3}}, "reads the first, at line 2"},
      {"a repeated section", "[ui]\ncaption=a\n[UI]\ncaptionX=4\n", "",
       {{kWarning, "duplicate", kGeneral, 3}}, "the 1 entries under this head are never read"},
      {"close button past the frame", "[ui]\ncloseX=380\ncloseW=48\n", "",
       {{kWarning, "layout", kGeneral, 2}}, "past the right edge of the 400 x 200 framed window"},
      {"header picture past the background", "[ui]\nbackgroundImg=http://test.example/pdrop2/header_372x80.jpg\n",
       "[ui]\nheaderImg=http://test.example/pdrop2/rgba.png\nimgHeaderY=70\n",
       {{kWarning, "layout", kGame, 3}}, "past the bottom edge of the 372 x 80 window that the background picture makes"},
  };
  for (const auto& c : cases) {
    // A latest entry at the end of the game's file, unless the case writes its own.
    const bool ownLatest = (c.general + c.game).find("atest") != std::string::npos;
    FakeServer server(c.general, ownLatest ? c.game : c.game + "\n[forceupdate]\nlatest=1.6.5.2288\n");
    const CheckRun run = CheckSite(server);
    EXPECT_EQ(Places(run.findings), c.findings) << c.what << "\n" << Describe(run.findings);
    EXPECT_NE(Describe(run.findings).find(c.saying), std::string::npos) << c.what << "\n" << Describe(run.findings);
    const bool errors = std::any_of(c.findings.begin(), c.findings.end(),
                                    [](const Where& where) { return std::get<0>(where) == kError; });
    EXPECT_EQ(run.exitCode, errors ? kErrorsFound : kClean) << c.what;
  }
}

TEST(ConfigurationCheck, FilesPastTheReadersCapAreCutWhereTheProgramStops) {
  const std::string fill(IniFile::kMaxFileBytes, 'x');
  FakeServer server("[ui]\ncaption=early\n;" + fill + "\n[ui]\ncaption=late\n", "[forceupdate]\nlatest=1.0.0.0\n");
  const CheckRun run = CheckSite(server);
  ASSERT_EQ(Places(run.findings), (std::vector<Where>{{kError, "cut", kGeneral, 3}})) << Describe(run.findings);
  EXPECT_NE(run.report.find("caption           pdrop.dat:2"), std::string::npos) << run.report;
}

TEST(ConfigurationCheck, FilesThatCannotBeReadEndTheCheck) {
  FakeServer noGeneral(std::nullopt, "");
  CheckRun run = CheckSite(noGeneral);
  EXPECT_EQ(run.exitCode, kUnreadable);
  EXPECT_EQ(run.problem, std::string("cannot read ") + kBase + kGeneral + ": there is no such file");

  FakeServer failingGame("", std::nullopt);
  failingGame.Answer(kGame, FetchResult{500, "", ""});
  run = CheckSite(failingGame);
  EXPECT_EQ(run.exitCode, kUnreadable);
  EXPECT_NE(run.problem.find("HTTP 500"), std::string::npos) << run.problem;

  FakeServer noGame("[forceupdate]\nlatest=1.0.0.0\n", std::nullopt);
  run = CheckSite(noGame);
  EXPECT_EQ(run.exitCode, kClean) << "a game may go without a file of its own";
  EXPECT_EQ(Places(run.findings), (std::vector<Where>{{kWarning, "missing-file", kGame, 0}}));
}

TEST(EffectiveConfiguration, TheGamesFileOverTheGeneralFileOverBuiltInValues) {
  const ConfigFile general(kGeneral,
                           "[forceupdate]\nlatest=1.6.5.2288\n1.6.5.2282\n0=1\n[ui]\ncaption=general\ncaptionX=40\n");
  const ConfigFile game(kGame, "[forceupdate]\nLATEST=1.6.5.2300\n0\n0=2\n[ui]\n\nCAPTION=game\n");
  const EffectiveConfiguration merged = MergeConfiguration({&general, &game});

  std::map<std::string, std::pair<std::string, std::string>> shown;  // key: value, origin
  for (const EffectiveEntry& entry : merged.forceUpdate) shown[entry.key] = {entry.value, OriginText(entry.origin)};
  for (const EffectiveEntry& entry : merged.ui) shown[entry.key] = {entry.value, OriginText(entry.origin)};
  EXPECT_EQ(shown["LATEST"], std::make_pair(std::string("1.6.5.2300"), std::string("games/18.dat:2")))
      << "the entry keeps its place and takes the name as the later file writes it";
  EXPECT_EQ(shown["1.6.5.2282"], std::make_pair(std::string("1"), std::string("pdrop.dat:3")))
      << "a line without = reads as 1";
  EXPECT_EQ(shown["0"], std::make_pair(std::string("2"), std::string("games/18.dat:4")))
      << "the line with = gives the value, before or after a bare line";
  EXPECT_EQ(shown["caption"], std::make_pair(std::string("game"), std::string("games/18.dat:7")));
  EXPECT_EQ(shown["captionX"], std::make_pair(std::string("40"), std::string("pdrop.dat:7")));
  EXPECT_EQ(shown["progress"].second, "built-in");
  EXPECT_EQ(shown["progress"].first, merged.config.progress);
  EXPECT_EQ(merged.forceUpdate.size(), 3u) << "one entry a name, whichever its letter case";
}

// The check's word for what the progress template receives is the program's own.
TEST(EffectiveConfiguration, TheProgressLineTakesATextAndThenANumberAsTheCheckSays) {
  const ProgressSample sample{1000000, 250000, 0, 2000};
  EXPECT_EQ(ComputeProgressUpdate(sample, ProgressDisplayState(), "%s|%d").line, "122.1 KB|6");
  EXPECT_EQ(ComputeProgressUpdate(sample, ProgressDisplayState(), "%d|%s").line, "%d|%s");
}

}  // namespace
}  // namespace check
