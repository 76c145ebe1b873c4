#include "config/remote_config.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "config/endpoints.h"

TEST(ConfigBase, OnlyAnArgumentBeginningWithLowerCaseHttpIsTaken) {
  const std::string builtIn = config::endpoints::ConfigBaseUrl();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, builtIn},
      {{""}, builtIn},
      {{"http://host/cfg/"}, "http://host/cfg/"},
      {{"http://host/cfg"}, "http://host/cfg"},
      {{"http://"}, "http://"},
      {{"HTTP://host/"}, builtIn},
      {{"Http://host/"}, builtIn},
      {{"https://host/"}, builtIn},
      {{" http://host/"}, builtIn},
      {{"http:/host/"}, builtIn},
      {{"-testui", "http://host/"}, builtIn},
      {{"http://host/a%20b/%d%s/", "-testui"}, "http://host/a%20b/%d%s/"},
  };
  for (const auto& [arguments, base] : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
    EXPECT_EQ(config::ConfigBaseFor(arguments), base);
  }
}

TEST(ConfigBase, FileNamesAreAppendedWithoutASeparatorAndTheBaseIsNeverFormatted) {
  EXPECT_EQ(config::ConfigFileUrl("http://h/p/", config::GeneralConfigName()), "http://h/p/pdrop.dat");
  EXPECT_EQ(config::ConfigFileUrl("http://h/p/", config::GameConfigName(18, "")), "http://h/p/games/18.dat");
  EXPECT_EQ(config::ConfigFileUrl("http://h/p", config::GeneralConfigName()), "http://h/ppdrop.dat");
  EXPECT_EQ(config::ConfigFileUrl("http://h/%d%s%n/", config::GameConfigName(18, "")), "http://h/%d%s%n/games/18.dat");
  EXPECT_EQ(config::ConfigFileUrl(config::endpoints::ConfigBaseUrl(), config::GeneralConfigName()),
            config::endpoints::ConfigBaseUrl() + "pdrop.dat");
}

TEST(ConfigBase, GameFileNamesCarryNumberAndSuffix) {
  EXPECT_EQ(config::GameConfigName(18, ""), "games/18.dat");
  EXPECT_EQ(config::GameConfigName(7, "_tw"), "games/7_tw.dat");
  EXPECT_EQ(config::GameConfigName(-3, ""), "games/-3.dat");
  EXPECT_EQ(config::GameConfigName(build::kGameNumber, build::kGameSuffix),
            "games/" + std::to_string(build::kGameNumber) + build::kGameSuffix + ".dat");
}
