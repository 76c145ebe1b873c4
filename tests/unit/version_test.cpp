#include "config/version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, ParseFillsFromTheRightWithCarryAndWrapAround) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "0.0.0.0"},
      {"0", "0.0.0.0"},
      {".", "0.0.0.0"},
      {"5", "0.0.0.5"},
      {"1.2", "0.0.1.2"},
      {"1.2.3", "0.1.2.3"},
      {"1.2.3.4", "1.2.3.4"},
      {"1.2.3.4.5", "1.2.3.4"},
      {"1.2.", "0.0.1.2"},
      {"1.2..", "0.1.2.0"},
      {"1..3", "0.1.0.3"},
      {"1.65536", "0.0.2.0"},
      {"1.-1", "0.0.0.65535"},
      {" 2", "0.0.0.0"},
      {"2b", "0.0.0.2"},
      {"+7", "0.0.0.7"},
      {"4294967295", "65535.65535.65535.65535"},
      // Beyond the listed cases: a piece wraps at 32 bits before it is added.
      {"4294967296", "0.0.0.0"},
      {"-1", "65535.65535.65535.65535"},
      {"1.6.5.2282", "1.6.5.2282"},
      {"65535.65535.65535.65535", "65535.65535.65535.65535"},
      {"..", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::VersionText(config::ParseVersion(c.text)), c.expected) << "text \"" << c.text << "\"";
  }
}

TEST(Version, ComparesByTheSignedPackedValue) {
  const struct {
    const char* x;
    const char* y;
    int expected;
  } cases[] = {
      {"1.2", "1.0.0.0", -1},  // a two-part version is far below a four-part one
      {"1.0.0.0", "40000.0.0.0", 1},    {"1.2.0.0", "1.2", 1}, {"1.6.5.2288", "1.6.5.2288", 0},
      {"1.6.5.2282", "1.6.5.2288", -1}, {"", "0", 0},          {"32767.0.0.0", "32768.0.0.0", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::CompareVersions(config::ParseVersion(c.x), config::ParseVersion(c.y)), c.expected)
        << c.x << " vs " << c.y;
  }
}

TEST(Version, PackAndUnpackAreInverse) {
  const config::VersionNumber v{0x8001, 2, 0xFFFF, 4};
  EXPECT_EQ(config::PackVersion(v), static_cast<int64_t>(0x80010002FFFF0004ULL));
  EXPECT_LT(config::PackVersion(v), 0);
  EXPECT_EQ(config::UnpackVersion(config::PackVersion(v)), v);
  EXPECT_EQ(config::UnpackVersion(-1), (config::VersionNumber{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

}  // namespace

TEST(Version, TextIsFourDecimalParts) {
  EXPECT_EQ(config::VersionText(config::VersionNumber{1, 6, 5, 2288}), "1.6.5.2288");
  EXPECT_EQ(config::VersionText(config::VersionNumber{65535, 0, 0, 0}), "65535.0.0.0");
  EXPECT_EQ(config::VersionText(config::ParseVersion("1.7")), "0.0.1.7");
}
