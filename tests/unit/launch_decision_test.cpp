/*
 * Table tests for two pure pieces of start-up logic: DecideLaunch, which turns a set of facts into
 * a launch path plus an uninstall flag, and HasSwitch, which looks for a command-line switch. Each
 * row names its situation, and the loops attach that name or the argument list to a failure.
 * Nothing is shared between the tests except the helpers in the unnamed namespace.
 */
#include "app/launch_decision.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

struct DecisionCase {
  const char* name;
  LaunchFacts facts;
  LaunchPath path;
  bool uninstallFirst;
};

// Takes the flags in the column order of the table below. All five are bool, so a swapped pair
// would still compile and quietly test another situation.
LaunchFacts Facts(bool testUi, bool latest, bool forced, bool running, bool uninstall) {
  LaunchFacts f;
  f.testUiSwitch = testUi;
  f.installedIsLatest = latest;
  f.updateForced = forced;
  f.mainDownloaderRunning = running;
  f.mustUninstall = uninstall;
  return f;
}

TEST(LaunchDecision, ChecksRunInTheirFixedOrder) {
  // Together the rows fix the precedence. Without testui, a current copy goes quiet before force
  // or uninstall is looked at, so uninstallFirst stays false there although the fact is set. A
  // running downloader comes next and yields to force.
  const DecisionCase cases[] = {
      // testui latest forced running uninstall
      {"no copy, a latest version configured", Facts(false, false, false, false, false), LaunchPath::kInstall, false},
      {"current copy", Facts(false, true, false, false, false), LaunchPath::kQuiet, false},
      {"current copy hands off even when an update is forced", Facts(false, true, true, false, true), LaunchPath::kQuiet, false},
      {"older copy, running, not forced", Facts(false, false, false, true, false), LaunchPath::kQuiet, false},
      {"no copy but a main downloader window exists", Facts(false, false, false, true, false), LaunchPath::kQuiet, false},
      {"older copy, running, forced level 1", Facts(false, false, true, true, false), LaunchPath::kInstall, false},
      {"older copy, not running", Facts(false, false, false, false, false), LaunchPath::kInstall, false},
      {"force level 2 with a copy uninstalls first", Facts(false, false, true, true, true), LaunchPath::kInstall, true},
      {"testui skips the quiet path for a current copy", Facts(true, true, false, true, false), LaunchPath::kInstall, false},
      {"testui still uninstalls when asked", Facts(true, true, true, false, true), LaunchPath::kInstall, true},
  };
  for (const DecisionCase& c : cases) {
    const LaunchDecision d = DecideLaunch(c.facts);
    EXPECT_EQ(d.path, c.path) << c.name;
    EXPECT_EQ(d.uninstallFirst, c.uninstallFirst) << c.name;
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
      {{"-testui"}, true},
      {{"/TESTUI"}, true},
      {{"http://127.0.0.1/pdrop2/", "/TestUi"}, true},
      {{"testui"}, false},
      {{"-testui=1"}, false},
      {{"/testui "}, false},
      {{"--testui"}, false},
      {{""}, false},
      {{"-"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets make an empty argument or a trailing blank visible in the failure text.
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(HasSwitch(c.args, "testui", AsciiEqualNoCase), c.isSwitch) << shown;
  }
}

}  // namespace
