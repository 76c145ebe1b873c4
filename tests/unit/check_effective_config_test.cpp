// What the configuration check takes the program to load: the files over each other and
// the built-in values, and the progress template's arguments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "check/effective_config.h"
#include "check/report.h"
#include "check_fake_site.h"
#include "ui/progress_math.h"

namespace check::fake_site {
namespace {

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
}  // namespace check::fake_site
