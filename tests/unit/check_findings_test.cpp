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
#include "config/endpoints.h"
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
  for (const Finding& f : findings)
    text += f.file + ":" + std::to_string(f.line) + " " + f.kind + " " + f.message + "\n";
  return text;
}

// Without a background picture that holds it, the built-in text block passes the framed
// client area (BuiltInValuesOverflowTheFramedClientArea); tests of other things leave that aside.
Findings WithoutTextBlockOverflow(Findings findings) {
  findings.erase(std::remove_if(findings.begin(), findings.end(),
                                [](const Finding& f) {
                                  return f.kind == "layout" && f.message.find("the text block under the header") == 0 &&
                                         f.message.find("of the framed window") != std::string::npos;
                                }),
                 findings.end());
  return findings;
}

// Tests of what is fetched leave the window's layout aside.
Findings WithoutLayout(Findings findings) {
  findings.erase(std::remove_if(findings.begin(), findings.end(), [](const Finding& f) { return f.kind == "layout"; }),
                 findings.end());
  return findings;
}

constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;

TEST(ConfigurationCheck, EachBrokenConfigurationGivesItsFindingAtItsLine) {
  const std::string longValue(config::IniFile::kMaxValueBytes + 1, 'v');
  std::string crowdedSection = "[forceupdate]\n";
  for (int i = 0; i < 40; ++i) crowdedSection += "1.0.0." + std::to_string(i) + "=" + std::string(990, '0') + "1\n";
  const struct {
    const char* what;
    std::string general;
    std::string game;
    std::vector<Where> findings;
    const char* saying;  // a part of one finding's sentence
  } cases[] = {
      {"latest with two parts",
       "[forceupdate]\nlatest=1.7\n",
       "",
       {{kError, "version", kGeneral, 2}},
       "read as 0.0.1.7"},
      {"latest with a part past 65535",
       "[forceupdate]\nlatest=1.6.5.70000\n",
       "",
       {{kError, "version", kGeneral, 2}},
       "read as 1.6.6.4464"},
      {"an entry named with a leading zero",
       "[forceupdate]\n1.06.5.2282=1\n",
       "",
       {{kError, "version", kGeneral, 2}},
       "matches no installed copy"},
      {"force level 3", "[forceupdate]\n0=3\n", "", {{kError, "force-level", kGeneral, 2}}, "outside 0 to 2"},
      {"no latest anywhere",
       "[forceupdate]\n; latest=1.6.5.2288\n",
       "[forceupdate]\n1.6.5.2282=1\n",
       {{kError, "version", kGeneral, 0}},
       "read as 0.0.0.0"},
      {"force level in words",
       "",
       "[forceupdate]\nlatest=1.6.5.2288\n1.6.5.2282=yes\n",
       {{kError, "force-level", kGame, 3}},
       "read as 0"},
      {"progress with one %s too many",
       "",
       "[ui]\nprogress=%s/s, %d s, %s\n",
       {{kError, "template", kGame, 2}},
       "gives only the speed text (%s) and then the seconds left (%d)"},
      {"description given a number",
       "[ui]\ndescription=%d\n",
       "",
       {{kError, "template", kGeneral, 2}},
       "receives the game's title"},
      {"a wide conversion", "[ui]\ndescription=%S\n", "", {{kError, "template", kGeneral, 2}}, "never gives"},
      {"a lone percent sign",
       "[ui]\nprogress=%s/s, 100% %d\n",
       "",
       {{kWarning, "template", kGeneral, 2}},
       "write %% for a percent sign"},
      {"installer by ftp",
       "[forceupdate]\nurl=ftp://files.example/setup.exe\n",
       "",
       {{kError, "address", kGeneral, 2}},
       "installer cannot be downloaded"},
      {"link without scheme",
       "[ui]\n\nwebLink1URL=www.example.com\n",
       "",
       {{kError, "address", kGeneral, 3}},
       "does not open it"},
      {"GIF header picture",
       "[ui]\nheaderImg=http://test.example/pdrop2/skin.gif\n",
       "",
       {{kError, "picture-type", kGeneral, 2}},
       ".gif"},
      {"header picture with a query",
       "[ui]\nheaderImg=http://test.example/pdrop2/skin.png?v=2\n",
       "",
       {{kError, "picture-type", kGeneral, 2}},
       ".png?v=2"},
      {"cut-off PNG",
       "[ui]\nbackgroundImg=http://test.example/pdrop2/truncated.png\n",
       "",
       {{kError, "picture", kGeneral, 2}},
       "do not decode as a PNG"},
      {"picture past the pixel limit",
       "[ui]\nbackgroundImg=http://test.example/pdrop2/huge_60000.png\n",
       "",
       {{kError, "picture", kGeneral, 2}},
       "16777216 pixels"},
      {"picture file past the size limit",
       "[ui]\ncloseImg=http://test.example/pdrop2/huge_file.png\n",
       "",
       {{kError, "picture", kGeneral, 2}},
       "stops the transfer"},
      {"missing picture",
       "",
       "[ui]\nheaderImg=http://test.example/pdrop2/none.jpg\n",
       {{kWarning, "picture-fetch", kGame, 2}},
       "HTTP 404"},
      {"value past 4,095 bytes",
       "[ui]\ncaption=" + longValue + "\n",
       "",
       {{kError, "cut", kGeneral, 2}},
       "reads only the first 4095"},
      {"force-update section past 32,767 bytes",
       crowdedSection,
       "",
       {{kError, "cut", kGeneral, 34}},
       "this entry and the 7 after it"},
      {"bytes that are not GBK in a text the window shows",
       "[ui]\ncaption=ok\xFF\n",
       "",
       {{kError, "gbk", kGeneral, 2}},
       "byte 0xFF at column 11"},
      {"bytes that are not GBK in a key the program never reads",
       "[ui]\ncaption=ok\ncaption2\xFF=x\n",
       "",
       {{kWarning, "gbk", kGeneral, 3}, {kWarning, "unknown-key", kGeneral, 3}},
       "never shows"},
      {"bytes that are not GBK in a comment and a repeated key",
       "; \x81\n[ui]\ncaption=a\ncaption=\xFF\n",
       "",
       {{kWarning, "gbk", kGeneral, 1}, {kWarning, "duplicate", kGeneral, 4}, {kWarning, "gbk", kGeneral, 4}},
       "byte 0x81 at column 3"},
      {"UTF-8 text",
       "[ui]\ncaption=\xE6\xBE\x9C\xE5\xB7\x9D\n",
       "",
       {{kWarning, "utf8", kGeneral, 2}},
       "save the file as GBK"},
      {"misspelt latest",
       "[forceupdate]\nlastest=1.6.5.2288\n",
       "",
       {{kWarning, "unknown-key", kGeneral, 2}},
       "did you mean latest?"},
      {"misspelt ui key", "", "[ui]\nCaptoin=x\n", {{kWarning, "unknown-key", kGame, 2}}, "did you mean caption?"},
      {"a ui key under forceupdate",
       "[forceupdate]\ncaption=x\n",
       "",
       {{kWarning, "unknown-key", kGeneral, 2}},
       "belongs in [ui]"},
      {"misspelt section",
       "[forceupdte]\nlatest=1.6.5.2288\n",
       "",
       {{kError, "version", kGeneral, 0}, {kWarning, "unknown-section", kGeneral, 1}},
       "did you mean [forceupdate]?"},
      {"short colour", "[ui]\nCaptionColor=#12\n", "", {{kWarning, "color", kGeneral, 2}}, "read as #120000"},
      {"colour without #", "[ui]\nwebLink1Color=1b5d9b\n", "", {{kWarning, "color", kGeneral, 2}}, "#FFFFFF"},
      {"a number with a unit", "[ui]\ncaptionX=40px\n", "", {{kWarning, "number", kGeneral, 2}}, "read as 40"},
      {"a line without =", "[ui]\ncaption\n", "", {{kWarning, "not-an-entry", kGeneral, 2}}, "sets nothing"},
      {"a repeated key",
       "[ui]\ncaption=a\nCAPTION=b\n",
       "",
       {{kWarning, "duplicate", kGeneral, 3}},
       "reads the first, at line 2"},
      {"a repeated section",
       "[ui]\ncaption=a\n[UI]\ncaptionX=4\n",
       "",
       {{kWarning, "duplicate", kGeneral, 3}},
       "the 1 entries under this head are never read"},
      {"close button past the frame",
       "[ui]\ncloseX=340\ncloseW=48\n",
       "",
       {{kWarning, "layout", kGeneral, 2}},
       "past the right edge of the 384 x 161 client area of the framed window"},
      {"header picture past the background",
       "[ui]\nbackgroundImg=http://test.example/pdrop2/header_372x80.jpg\n",
       "[ui]\nheaderImg=http://test.example/pdrop2/rgba.png\nimgHeaderY=70\n",
       {{kWarning, "layout", kGame, 3}},
       "past the bottom edge of the 372 x 80 window that the background picture makes"},
  };
  for (const auto& c : cases) {
    // A latest entry at the end of the game's file, unless the case writes its own.
    const bool ownLatest = (c.general + c.game).find("atest") != std::string::npos;
    FakeServer server(c.general, ownLatest ? c.game : c.game + "\n[forceupdate]\nlatest=1.6.5.2288\n");
    CheckRun run = CheckSite(server);
    run.findings = WithoutTextBlockOverflow(run.findings);
    EXPECT_EQ(Places(run.findings), c.findings) << c.what << "\n" << Describe(run.findings);
    EXPECT_NE(Describe(run.findings).find(c.saying), std::string::npos) << c.what << "\n" << Describe(run.findings);
    const bool errors = std::any_of(c.findings.begin(), c.findings.end(),
                                    [](const Where& where) { return std::get<0>(where) == kError; });
    EXPECT_EQ(run.exitCode, errors ? kErrorsFound : kClean) << c.what;
  }
}

TEST(ConfigurationCheck, AFilePastTheReadersCapIsIgnoredWhole) {
  const std::string fill(config::IniFile::kMaxFileBytes, 'x');
  FakeServer server("[ui]\ncaption=early\n;" + fill + "\n[ui]\ncaption=late\n", "[forceupdate]\nlatest=1.0.0.0\n");
  const CheckRun run = CheckSite(server);
  ASSERT_EQ(Places(run.findings), (std::vector<Where>{{kError, "too-large", kGeneral, 0}, {kWarning, "layout", "", 0}}))
      << Describe(run.findings);
  EXPECT_NE(run.findings[0].message.find("ignores the whole file"), std::string::npos);
  EXPECT_NE(run.report.find("caption           built-in"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("latest            games/18.dat:2"), std::string::npos) << run.report;
}

TEST(ConfigurationCheck, FilesThatCannotBeReadAreLeftOutAsTheProgramLeavesThem) {
  FakeServer noFiles(std::nullopt, std::nullopt);
  CheckRun run = CheckSite(noFiles);
  EXPECT_EQ(run.exitCode, kUnreadable);
  EXPECT_EQ(run.problem,
            std::string("cannot read ") + kBase + kGeneral + " nor " + kBase + kGame + ": there are no such files");

  // Neither file arrived: nothing to check.
  FakeServer failingBoth(std::nullopt, std::nullopt);
  failingBoth.Answer(kGame, FetchResult{500, "", ""});
  run = CheckSite(failingBoth);
  EXPECT_EQ(run.exitCode, kUnreadable);
  EXPECT_EQ(run.problem, std::string("cannot read ") + kBase + kGame + ": the server answered HTTP 500");

  // One file fails: the program goes on with the other, and so does the check.
  const std::string latest = "[forceupdate]\nlatest=1.0.0.0\n";
  const FetchResult failures[] = {{500, "", ""}, {403, "", ""}, {0, "", "connection refused"}};
  for (const FetchResult& failure : failures) {
    FakeServer failingGame(latest, std::nullopt);
    failingGame.Answer(kGame, failure);
    run = CheckSite(failingGame);
    EXPECT_EQ(run.exitCode, kErrorsFound) << run.problem;
    EXPECT_EQ(Places(WithoutTextBlockOverflow(run.findings)), (std::vector<Where>{{kError, "file-fetch", kGame, 0}}))
        << Describe(run.findings);
    EXPECT_NE(run.report.find("latest            pdrop.dat:2"), std::string::npos) << run.report;
  }

  // The program runs on either file alone.
  for (const bool generalMissing : {true, false}) {
    const std::string file = "[forceupdate]\nlatest=1.0.0.0\n";
    FakeServer oneFile(generalMissing ? std::nullopt : std::optional<std::string>(file),
                       generalMissing ? std::optional<std::string>(file) : std::nullopt);
    run = CheckSite(oneFile);
    EXPECT_EQ(run.exitCode, kClean) << Describe(run.findings);
    EXPECT_EQ(Places(WithoutTextBlockOverflow(run.findings)),
              (std::vector<Where>{{kWarning, "missing-file", generalMissing ? kGeneral : kGame, 0}}));
  }
}

TEST(ConfigurationCheck, BuiltInValuesOverflowTheFramedClientArea) {
  FakeServer server("[forceupdate]\nlatest=1.0.0.0\n", "");
  const CheckRun run = CheckSite(server);
  ASSERT_EQ(Places(run.findings), (std::vector<Where>{{kWarning, "layout", "", 0}})) << Describe(run.findings);
  EXPECT_NE(run.findings[0].message.find("(5, 113, 54 x 70) reaches past the bottom edge of the 384 x 161"),
            std::string::npos)
      << run.findings[0].message;
  EXPECT_NE(run.report.find("384 x 161 inside a frame"), std::string::npos) << run.report;
}

// Transfers the program gives up, alone or together.
TEST(ConfigurationCheck, FetchesThatOutlastTheProgramsTimeLimitsAreErrors) {
  const std::string general =
      "[forceupdate]\nlatest=1.0.0.0\n[ui]\nheaderImg=http://test.example/pdrop2/header_372x80.jpg\n"
      "backgroundImg=http://test.example/pdrop2/rgba.png\n";
  FetchResult stalled{0, "", "fewer than 1 KiB arrived in 30 s"};
  stalled.stalled = true;
  stalled.elapsedMs = 30500;
  {
    FakeServer server(general, "");
    server.Answer(kGame, stalled);
    server.Answer("rgba.png", stalled);
    const CheckRun run = CheckSite(server);
    EXPECT_EQ(Places(WithoutLayout(run.findings)),
              (std::vector<Where>{{kError, "slow", kGeneral, 5}, {kError, "slow", kGame, 0}}))
        << Describe(run.findings);
    EXPECT_EQ(run.exitCode, kErrorsFound);
  }
  {
    // Each fetch alone is quick enough; the third passes the shared minute.
    FakeServer server(general, "");
    FetchResult slow{200, general, ""};
    slow.elapsedMs = 25000;
    server.Answer(kGeneral, slow);
    slow.body = "";
    server.Answer(kGame, slow);
    FetchResult header{200, Fixture("header_372x80.jpg"), ""};
    header.elapsedMs = 10001;
    server.Answer("header_372x80.jpg", header);
    const CheckRun run = CheckSite(server);
    const Findings found = WithoutLayout(run.findings);
    ASSERT_EQ(Places(found), (std::vector<Where>{{kError, "slow", kGeneral, 4}})) << Describe(run.findings);
    EXPECT_NE(found[0].message.find("take 60.0 s up to the end of this one (headerImg)"), std::string::npos)
        << found[0].message;
    // What arrives after the minute is not shown, and nothing is asked for after it.
    EXPECT_NE(run.report.find("headerImg      pdrop.dat:4  given up: still under way when the start-up minute was up"),
              std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("backgroundImg  pdrop.dat:5  given up: not asked for: the start-up minute was used up"),
              std::string::npos)
        << run.report;
  }
  {
    // A file that arrives after the minute is not loaded.
    FakeServer server(general, "[ui]\ncaption=late\n");
    FetchResult slow{200, general, ""};
    slow.elapsedMs = 59000;
    server.Answer(kGeneral, slow);
    FetchResult late{200, "[ui]\ncaption=late\n", ""};
    late.elapsedMs = 2000;
    server.Answer(kGame, late);
    const CheckRun run = CheckSite(server);
    EXPECT_NE(run.report.find("games/18.dat  given up: still under way when the start-up minute was up"),
              std::string::npos)
        << run.report;
    EXPECT_NE(run.report.find("caption           built-in"), std::string::npos) << run.report;
    EXPECT_EQ(Places(WithoutLayout(run.findings)), (std::vector<Where>{{kError, "slow", kGame, 0}}))
        << Describe(run.findings);
  }
}

// The check runs on the publisher's machine, not the player's Windows: what depends on
// that Windows is said in the report, only where it matters.
TEST(ConfigurationCheck, WhatOnlyThePlayersWindowsCanTellIsSaid) {
  const std::string file = "[forceupdate]\nlatest=1.0.0.0\n";
  const Fetcher server = [&](const std::string& address) {
    return address.find(".dat") != std::string::npos ? FetchResult{200, file, ""} : FetchResult{404, "", ""};
  };
  const CheckRun plain = RunCheck(Site::Address(kBase), 18, server);
  EXPECT_EQ(plain.report.find("what the check cannot know"), std::string::npos) << plain.report;
  const CheckRun secure = RunCheck(Site::Address("https://test.example/pdrop2/"), 18, server);
  EXPECT_NE(secure.report.find("what the check cannot know\n  https was judged by this machine's TLS and its roots"),
            std::string::npos)
      << secure.report;
}

TEST(ConfigurationCheck, ABaseAddressIsTakenAsTheProgramTakesItsCommandLine) {
  const std::string kit = "[forceupdate]\nlatest=1.0.0.0\n[ui]\nbackgroundImg=http://test.example/pdrop2/rgba.png\n";
  std::vector<std::string> asked;
  const Fetcher recording = [&](const std::string& address) {
    asked.push_back(address);
    return address.find(".dat") != std::string::npos ? FetchResult{200, kit, ""} : FakeServer(kit, kit)(address);
  };
  const struct {
    const char* base;
    std::vector<const char*> sayings;
  } cases[] = {
      {"http://test.example/pdrop2/", {}},
      {"http://test.example/pdrop2", {"asks for http://test.example/pdrop2pdrop.dat"}},
      {"https://test.example/pdrop2/", {"only when it begins with \"http://\""}},
      {"HTTP://test.example/pdrop2", {"only when it begins with \"http://\"", "does not end in \"/\""}},
  };
  for (const auto& c : cases) {
    asked.clear();
    CheckRun run = RunCheck(Site::Address(c.base), 18, recording);
    run.findings = WithoutLayout(run.findings);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], std::string(c.base) + "pdrop.dat") << "the names go right after the base, as given";
    EXPECT_EQ(run.findings.size(), c.sayings.size()) << c.base << "\n" << Describe(run.findings);
    for (const char* saying : c.sayings) {
      EXPECT_NE(Describe(run.findings).find(saying), std::string::npos) << c.base << "\n" << Describe(run.findings);
    }
  }
}

// The installer as the program's attempts get it: the configured address, then the built-in one.
TEST(ConfigurationCheck, TheInstallerIsFetchedAndItsSizeAndSignerChecked) {
  const std::string builtIn = config::endpoints::DefaultInstallerUrl();
  const std::string configured = "http://mirror.example/setup.exe";
  InstallerAnswer good;
  good.fetch.status = 200;
  good.size = 1234;
  good.signedByPublisher = true;
  good.signer = "Example Game Publisher";
  InstallerAnswer missing;
  missing.fetch.status = 404;
  InstallerAnswer tooLarge = good;
  tooLarge.tooLarge = true;
  InstallerAnswer foreign = good;
  foreign.signedByPublisher = false;
  foreign.signer = "Someone Else";
  foreign.problem = "the signer is not Example Game Publisher";
  const struct {
    const char* what;
    std::string url;  // empty: the file names none
    InstallerAnswer configuredAnswer;
    InstallerAnswer builtInAnswer;
    std::vector<Where> findings;
    std::vector<std::string> asked;
  } cases[] = {
      {"both good", configured, good, good, {}, {configured, builtIn}},
      {"configured missing", configured, missing, good, {{kError, "installer", kGeneral, 3}}, {configured, builtIn}},
      {"built-in too large", configured, good, tooLarge, {{kError, "installer", "", 0}}, {configured, builtIn}},
      {"foreign signer", "", good, foreign, {{kError, "installer", "", 0}}, {builtIn}},
      {"the built-in address configured", builtIn, good, good, {}, {builtIn}},
      {"not a web address", "ftp://files.example/setup.exe", good, good, {{kError, "address", kGeneral, 3}}, {builtIn}},
  };
  for (const auto& c : cases) {
    const std::string general = "[forceupdate]\nlatest=1.0.0.0\n" + (c.url.empty() ? "" : "url=" + c.url + "\n") +
                                "[ui]\nbackgroundImg=http://test.example/pdrop2/rgba.png\n";
    FakeServer server(general, "");
    std::vector<std::string> asked;
    const InstallerFetcher installers = [&](const std::string& address) {
      asked.push_back(address);
      return address == builtIn ? c.builtInAnswer : c.configuredAnswer;
    };
    const CheckRun run = RunCheck(Site::Address(kBase), 18, server, installers);
    EXPECT_EQ(Places(WithoutLayout(run.findings)), c.findings) << c.what << "\n" << Describe(run.findings);
    EXPECT_EQ(asked, c.asked) << c.what;
  }

  FakeServer server("[forceupdate]\nlatest=1.0.0.0\nurl=" + configured + "\n", "");
  server.Answer(kGeneral, FetchResult{200, "[forceupdate]\nlatest=1.0.0.0\nurl=" + configured + "\n", ""});
  const CheckRun run = RunCheck(Site::Address(kBase), 18, server,
                                [&](const std::string& address) { return address == builtIn ? foreign : good; });
  EXPECT_NE(run.report.find("HTTP 200, 1234 bytes, signed by Example Game Publisher\n"), std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("signed by Someone Else (the signer is not Example Game Publisher)"), std::string::npos)
      << run.report;

  bool fetched = false;
  const CheckRun folder = RunCheck(Site::Folder(std::string(PDROP_TEST_DATA) + "/no-such-site", kBase), 18, server,
                                   [&](const std::string&) {
                                     fetched = true;
                                     return good;
                                   });
  EXPECT_FALSE(fetched) << "a folder is checked before it is served";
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
  const ui::ProgressSample sample{1000000, 250000, 0, 2000};
  EXPECT_EQ(ui::ComputeProgressUpdate(sample, ui::ProgressDisplayState(), "%s|%d").line, "122.1 KB|6");
  EXPECT_EQ(ui::ComputeProgressUpdate(sample, ui::ProgressDisplayState(), "%d|%s").line, "%d|%s");
}

}  // namespace
}  // namespace check
