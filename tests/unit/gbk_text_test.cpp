#include "platform/gbk_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string_literals::operator""s;

TEST(GbkText, FindsTheFirstByteThatIsNotGbk) {
  constexpr size_t kAllGbk = std::string_view::npos;
  const struct {
    const char* what;
    std::string text;
    size_t invalidAt;
  } cases[] = {
      {"ASCII, controls and NUL", "caption=x\t\x01\0"s, kAllGbk},
      {"Chinese text", "\xC0\xBD\xB4\xA8\xCF\xC2\xD4\xD8\xC6\xF7", kAllGbk},
      {"lowest and highest pairs", "\x81\x40\xFE\xFE", kAllGbk},
      {"0x80 stands alone (the euro sign)", "\x80x", kAllGbk},
      {"0xFF", "ab\xFF", 2},
      {"lead byte at the end", "ab\xC0", 2},
      {"second byte below 0x40", "\xC0\x3D", 0},
      {"second byte 0x7F", "x\xC0\x7F", 1},
      {"second byte 0xFF", "\xC0\xBD\xC0\xFF", 2},
      {"UTF-8 with a byte GBK cannot pair", "\xE4\xB8\x8B\x0A", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FindInvalidGbk(c.text), c.invalidAt) << c.what;
}

}  // namespace
