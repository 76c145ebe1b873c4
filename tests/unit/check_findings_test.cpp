// The configuration check over small sites served by a fake: each broken configuration
// gives exactly its finding, at its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_run.h"
#include "check_fake_site.h"
#include "config/ini_file.h"

namespace check::fake_site {
namespace {

// Each case is a pair of small files served by the fake. The full list of findings, one sentence
// and the exit code are compared, so an extra finding fails a case just as a missing one does.
TEST(ConfigurationCheck, EachBrokenConfigurationGivesItsFindingAtItsLine) {
  // One byte more than the reader keeps of a value: 4,096 where 4,095 are read.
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
    // The test for "atest" also matches a commented-out latest, so the case with no latest
    // anywhere really gets none. It does not match lastest, so that case is given a proper latest
    // and keeps only its unknown key. A game text with its own [forceupdate] section must
    // therefore contain latest too, or the appended head would count as a repeated section.
    // Appending at the end keeps the line numbers of the case's own entries.
    FakeServer server(c.general, ownLatest ? c.game : c.game + "\n[forceupdate]\nlatest=1.6.5.2288\n");
    CheckRun run = CheckSite(server);
    // The built-in text block overflows the framed window in nearly any small site, so that
    // finding is dropped. Other layout findings must stay, because the last two cases expect them.
    run.findings = WithoutTextBlockOverflow(run.findings);
    // The comparison covers order as well: findings come with the general file before the game's
    // file, and by line within a file.
    EXPECT_EQ(Places(run.findings), c.findings) << c.what << "\n" << Describe(run.findings);
    // The sentence is looked for in all the findings together, so in a case with several it may
    // belong to any one of them.
    EXPECT_NE(Describe(run.findings).find(c.saying), std::string::npos) << c.what << "\n" << Describe(run.findings);
    // The exit code follows from the expected list: one error is enough for kErrorsFound, while
    // warnings alone leave the run at kClean.
    const bool errors = std::any_of(c.findings.begin(), c.findings.end(),
                                    [](const Where& where) { return std::get<0>(where) == kError; });
    EXPECT_EQ(run.exitCode, errors ? kErrorsFound : kClean) << c.what;
  }
}

// The entry before the filler would survive if the reader kept the start of the file, and the one
// after it if the reader kept the end. With the caption still built-in, neither was used.
TEST(ConfigurationCheck, AFilePastTheReadersCapIsIgnoredWhole) {
  // The filler alone is as long as the cap, so the lines around it push the file over. It stands
  // behind a semicolon, as a comment.
  const std::string fill(config::IniFile::kMaxFileBytes, 'x');
  FakeServer server("[ui]\ncaption=early\n;" + fill + "\n[ui]\ncaption=late\n", "[forceupdate]\nlatest=1.0.0.0\n");
  const CheckRun run = CheckSite(server);
  // The layout warning is listed here, not filtered out: with the general file ignored, the
  // built-in values apply and overflow the window. The assertion also guards findings[0] below.
  ASSERT_EQ(Places(run.findings), (std::vector<Where>{{kError, "too-large", kGeneral, 0}, {kWarning, "layout", "", 0}}))
      << Describe(run.findings);
  EXPECT_NE(run.findings[0].message.find("ignores the whole file"), std::string::npos);
  EXPECT_NE(run.report.find("caption           built-in"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("latest            games/18.dat:2"), std::string::npos) << run.report;
}

TEST(ConfigurationCheck, FilesThatCannotBeReadAreLeftOutAsTheProgramLeavesThem) {
  // std::nullopt is a file the site does not have, unlike an empty string, which is a file with
  // nothing in it.
  FakeServer noFiles(std::nullopt, std::nullopt);
  CheckRun run = CheckSite(noFiles);
  EXPECT_EQ(run.exitCode, kUnreadable);
  // With both files absent the problem names both addresses. In the next run it names only the
  // file whose fetch failed, not the one that is simply absent.
  EXPECT_EQ(run.problem,
            std::string("cannot read ") + kBase + kGeneral + " nor " + kBase + kGame + ": there are no such files");

  // Neither file arrived: nothing to check.
  FakeServer failingBoth(std::nullopt, std::nullopt);
  // Answer overrides what the fake would say for this one file, so here the general file is absent
  // while the game's file meets a server error.
  failingBoth.Answer(kGame, FetchResult{500, "", ""});
  run = CheckSite(failingBoth);
  EXPECT_EQ(run.exitCode, kUnreadable);
  EXPECT_EQ(run.problem, std::string("cannot read ") + kBase + kGame + ": the server answered HTTP 500");

  // One file fails: the program goes on with the other, and so does the check.
  const std::string latest = "[forceupdate]\nlatest=1.0.0.0\n";
  // Two refusals by HTTP status and one transfer without any answer, where status is 0 and the
  // failure text tells the reason. All three must be treated alike.
  const FetchResult failures[] = {{500, "", ""}, {403, "", ""}, {0, "", "connection refused"}};
  for (const FetchResult& failure : failures) {
    FakeServer failingGame(latest, std::nullopt);
    failingGame.Answer(kGame, failure);
    run = CheckSite(failingGame);
    // The run goes on with the general file and has a full report, yet the exit code still signals
    // the error, so a failed fetch cannot pass for a good site.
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
    // A file that is absent is only a warning and keeps the exit code clean, whereas one that
    // failed to arrive, as above, is an error.
    EXPECT_EQ(run.exitCode, kClean) << Describe(run.findings);
    EXPECT_EQ(Places(WithoutTextBlockOverflow(run.findings)),
              (std::vector<Where>{{kWarning, "missing-file", generalMissing ? kGeneral : kGame, 0}}));
  }
}

// An empty configuration is enough to cause this finding: the block starts at 113 and is 70 high,
// so it ends at 183, 22 below the edge at 161. Its right end, 5 + 54 = 59, is well inside 384.
// Tests that are not about layout filter it out for this reason.
TEST(ConfigurationCheck, BuiltInValuesOverflowTheFramedClientArea) {
  FakeServer server("[forceupdate]\nlatest=1.0.0.0\n", "");
  const CheckRun run = CheckSite(server);
  // File and line are empty because no entry set these values. The assertion ensures there is a
  // finding to read the message from.
  ASSERT_EQ(Places(run.findings), (std::vector<Where>{{kWarning, "layout", "", 0}})) << Describe(run.findings);
  EXPECT_NE(run.findings[0].message.find("(5, 113, 54 x 70) reaches past the bottom edge of the 384 x 161"),
            std::string::npos)
      << run.findings[0].message;
  // Without a background picture the window has a frame, and the report gives the size of the area
  // inside it.
  EXPECT_NE(run.report.find("384 x 161 inside a frame"), std::string::npos) << run.report;
}

}  // namespace
}  // namespace check::fake_site
