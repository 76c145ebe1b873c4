// What the configuration check fetches, as the program would: within the program's time
// limits, below the base address as given, and the installer at each address it tries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_run.h"
#include "check_fake_site.h"
#include "config/endpoints.h"

namespace check::fake_site {
namespace {

// Transfers the program gives up, alone or together.
TEST(ConfigurationCheck, FetchesThatOutlastTheProgramsTimeLimitsAreErrors) {
  const std::string general =
      "[forceupdate]\nlatest=1.0.0.0\n[ui]\nheaderImg=http://test.example/pdrop2/header_372x80.jpg\n"
      "backgroundImg=http://test.example/pdrop2/rgba.png\n";
  // Status 0 with a failure text stands for a transfer that ended without an HTTP answer. The
  // stalled flag and the 30,500 ms are set separately, since the initializer fills only status,
  // body and failure.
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
    // The game's file arrives just as slowly but with an empty text, so the entries that count are
    // those of the general file.
    slow.body = "";
    server.Answer(kGame, slow);
    FetchResult header{200, Fixture("header_372x80.jpg"), ""};
    header.elapsedMs = 10001;
    server.Answer("header_372x80.jpg", header);
    const CheckRun run = CheckSite(server);
    const Findings found = WithoutLayout(run.findings);
    // An assertion rather than an expectation, because found[0] is read next and an empty list
    // would be read out of bounds.
    ASSERT_EQ(Places(found), (std::vector<Where>{{kError, "slow", kGeneral, 4}})) << Describe(run.findings);
    // The message gives the running total of the shared minute, not this picture's own 10 s:
    // 60,001 ms is written as 60.0 s.
    EXPECT_NE(found[0].message.find("take 60.0 s up to the end of this one (headerImg)"), std::string::npos)
        << found[0].message;
    // What arrives after the minute is not shown, and nothing is asked for after it.
    EXPECT_NE(run.report.find("headerImg      pdrop.dat:4  given up: still under way when the start-up minute was up"),
              std::string::npos)
        << run.report;
    // The background picture comes after the header picture in the fetch order, so it gets a row
    // in the report but no finding of its own.
    EXPECT_NE(run.report.find("backgroundImg  pdrop.dat:5  given up: not asked for: the start-up minute was used up"),
              std::string::npos)
        << run.report;
  }
  {
    // A file that arrives after the minute is not loaded.
    FakeServer server(general, "[ui]\ncaption=late\n");
    // 59,000 ms for the general file leaves one second. The game's file needs 2,000 ms, so it ends
    // at 61 s and misses the minute although its own transfer is short.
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
    // The late file holds caption=late. A caption that is still built-in shows that its text was
    // dropped, not merely reported as slow.
    EXPECT_NE(run.report.find("caption           built-in"), std::string::npos) << run.report;
    EXPECT_EQ(Places(WithoutLayout(run.findings)), (std::vector<Where>{{kError, "slow", kGame, 0}}))
        << Describe(run.findings);
  }
}

// The check runs on the publisher's machine, not the player's Windows: what depends on
// that Windows is said in the report, only where it matters.
TEST(ConfigurationCheck, WhatOnlyThePlayersWindowsCanTellIsSaid) {
  // The same text answers for both files and has no [ui] section, so no picture is named and the
  // fetcher needs no picture bytes.
  const std::string file = "[forceupdate]\nlatest=1.0.0.0\n";
  const Fetcher server = [&](const std::string& address) {
    return address.find(".dat") != std::string::npos ? FetchResult{200, file, ""} : FetchResult{404, "", ""};
  };
  // The plain http run is the counterpart to the https run below. Without it, a section printed on
  // every run would pass unnoticed.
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
  // Addresses with .dat are answered here whatever their base, so that even a misjoined name
  // yields a readable file and the run reaches its findings. Other addresses, such as the
  // picture's, go to a temporary fake server.
  const Fetcher recording = [&](const std::string& address) {
    asked.push_back(address);
    return address.find(".dat") != std::string::npos ? FetchResult{200, kit, ""} : FakeServer(kit, kit)(address);
  };
  // The number of sayings is also the number of findings expected, so a base with two faults needs
  // two sayings, as in the last case.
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
    // The fetcher holds this list by reference and adds to it, so it must be emptied before each
    // run, or asked[0] would still be the first case's address.
    asked.clear();
    CheckRun run = RunCheck(Site::Address(c.base), 18, recording);
    // The layout findings are taken out because they do not depend on the base and would upset the
    // count below.
    run.findings = WithoutLayout(run.findings);
    // Both configuration files must have been asked for. This also guards the asked[0] that
    // follows.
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
  // The other answers are copies of this one with only the tested property changed, except
  // missing, which sets nothing but its status.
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
    // Any address other than the built-in one gets the configured answer. The asked list, not the
    // answer, shows which address was used.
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
  // The configured address gets the good answer and the built-in one the foreign signer, so that a
  // single report shows both kinds of row.
  const CheckRun run = RunCheck(Site::Address(kBase), 18, server,
                                [&](const std::string& address) { return address == builtIn ? foreign : good; });
  // The line break is part of the text looked for: after a good signer the row must end, with no
  // problem in brackets.
  EXPECT_NE(run.report.find("HTTP 200, 1234 bytes, signed by Example Game Publisher\n"), std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("signed by Someone Else (the signer is not Example Game Publisher)"), std::string::npos)
      << run.report;

  // Set only if the fetcher is called, so it stays false when a folder site leaves the installer
  // alone even though a fetcher was passed in.
  bool fetched = false;
  const CheckRun folder = RunCheck(Site::Folder(std::string(PDROP_TEST_DATA) + "/no-such-site", kBase), 18, server,
                                   [&](const std::string&) {
                                     fetched = true;
                                     return good;
                                   });
  EXPECT_FALSE(fetched) << "a folder is checked before it is served";
}

}  // namespace
}  // namespace check::fake_site
