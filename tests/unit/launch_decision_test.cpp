#include "app/launch_decision.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

struct DecisionCase {
  const char* name;
  app::LaunchFacts facts;
  app::LaunchPath path;
  bool uninstallFirst;
};

app::LaunchFacts Facts(bool testUi, bool found, bool latest, bool forced, bool running, bool uninstall) {
  app::LaunchFacts f;
  f.testUiSwitch = testUi;
  f.copyFound = found;
  f.installedIsLatest = latest;
  f.updateForced = forced;
  f.mainDownloaderRunning = running;
  f.mustUninstall = uninstall;
  return f;
}

TEST(LaunchDecision, ChecksRunInTheirFixedOrder) {
  const DecisionCase cases[] = {
      // testui found latest forced running uninstall
      {"no copy, a latest version configured", Facts(false, false, false, false, false, false),
       app::LaunchPath::kInstall, false},
      {"current copy", Facts(false, true, true, false, false, false), app::LaunchPath::kQuiet, false},
      {"current copy hands off even when an update is forced", Facts(false, true, true, true, false, true),
       app::LaunchPath::kQuiet, false},
      {"older copy, running, not forced", Facts(false, true, false, false, true, false), app::LaunchPath::kQuiet,
       false},
      {"older copy, running, forced level 1", Facts(false, true, false, true, true, false), app::LaunchPath::kInstall,
       false},
      {"older copy, not running", Facts(false, true, false, false, false, false), app::LaunchPath::kInstall, false},
      {"force level 2 with a copy uninstalls first", Facts(false, true, false, true, true, true),
       app::LaunchPath::kInstall, true},
      {"testui skips the quiet path for a current copy", Facts(true, true, true, false, true, false),
       app::LaunchPath::kInstall, false},
      {"testui still uninstalls when asked", Facts(true, true, true, true, false, true), app::LaunchPath::kInstall,
       true},
  };
  for (const DecisionCase& c : cases) {
    const app::LaunchDecision d = app::DecideLaunch(c.facts);
    EXPECT_EQ(d.path, c.path) << c.name;
    EXPECT_EQ(d.uninstallFirst, c.uninstallFirst) << c.name;
  }
}

// No configuration leaves "latest" empty, which the absent copy's "0" equals; a main
// downloader's window may exist while no copy is found: the hand-off would start
// nothing, so the install path is the only one that gets the player the game.
TEST(LaunchDecision, AnAbsentCopyIsNeverCurrent) {
  const DecisionCase cases[] = {
      {"versions compare as current", Facts(false, false, true, false, false, false), app::LaunchPath::kInstall, false},
      {"a main downloader window exists", Facts(false, false, false, false, true, false), app::LaunchPath::kInstall,
       false},
      {"both", Facts(false, false, true, false, true, false), app::LaunchPath::kInstall, false},
  };
  for (const DecisionCase& c : cases) {
    EXPECT_EQ(app::DecideLaunch(c.facts).path, c.path) << c.name;
  }
}

// Comparing the sizes first keeps b[i] in range and rules out prefix matches.
bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts for bytes above
    // 0x7F.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

TEST(LaunchDecision, TestUiSwitchForms) {
  const struct {
    std::vector<std::string> args;
    bool isSwitch;
  } cases[] = {
      {{"-testui"}, true},   {{"/TESTUI"}, true},    {{"http://127.0.0.1/pdrop2/", "/TestUi"}, true},
      {{"testui"}, false},   {{"-testui=1"}, false}, {{"/testui "}, false},
      {{"--testui"}, false}, {{""}, false},          {{"-"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(app::HasSwitch(c.args, "testui", AsciiEqualNoCase), c.isSwitch) << shown;
  }
}

}  // namespace
