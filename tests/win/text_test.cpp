// The program's GBK texts as the system gets them, and the system's texts as the run
// log writes them, whatever the system's ANSI code page.
#include "platform/text_win.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A bad byte costs one U+FFFD and reading resumes at the very next byte: in C0 20 78 the space is
// not swallowed as a second half but comes out before the x. The zero row passes its length
// explicitly, since a plain literal would end at the zero.
TEST(TextTest, GbkIsReadAsGbkAndEachBadByteShowsAsAReplacementCharacter) {
  const struct {
    const char* what;
    std::string gbk;
    std::wstring expected;
  } cases[] = {
      {"nothing", "", L""},
      {"ASCII", "varari.exe /u", L"varari.exe /u"},
      {"Chinese", "\xC0\xBD\xB4\xA8 2010", L"\u6F9C\u5DDD 2010"},
      {"the euro sign, a single byte in code page 936", "\x80", L"\u20AC"},
      {"a lead byte at the end", "ab\xC0", L"ab\uFFFD"},
      {"a lead byte before a byte that cannot follow it", "\xC0\x20x", L"\uFFFD x"},
      {"a byte that starts nothing", "\xFF\xC0\xBD", L"\uFFFD\u6F9C"},
      {"bad bytes in a row", "\xFF\xFF", L"\uFFFD\uFFFD"},
      {"a zero inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Widen(c.gbk), c.expected) << c.what;
}

TEST(TextTest, SystemTextsBecomeGbkWithAQuestionMarkForWhatGbkLacks) {
  const struct {
    const char* what;
    std::wstring wide;
    std::string expected;
  } cases[] = {
      {"nothing", L"", ""},
      {"a Chinese path", L"C:\\\u6F9C\u5DDD\\varari.exe", "C:\\\xC0\xBD\xB4\xA8\\varari.exe"},
      {"Cyrillic, which GBK holds", L"\u041F\u0451\u0442\u0440", "\xA7\xB1\xA7\xD7\xA7\xE4\xA7\xE2"},
      {"Hangul, which it does not", L"\uBBFC\uC218\\x", "??\\x"},
      {"no nearest look-alike either", L"\u0100", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Narrow(c.wide), c.expected) << c.what;
    // Only rows without "?" are converted back, because the mark no longer tells which character
    // it replaced.
    if (c.expected.find('?') == std::string::npos) {
      EXPECT_EQ(platform::Widen(c.expected), c.wide) << c.what;
    }
  }
}

}  // namespace
