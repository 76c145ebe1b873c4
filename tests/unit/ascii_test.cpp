#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  // "\xB0\xC1" is a GBK character whose bytes would fold if read as Latin-1 letters.
  EXPECT_EQ(platform::AsciiLowered("Header\xB0\xC1Img[Z]@"), "header\xB0\xC1img[z]@");
  EXPECT_TRUE(platform::EqualsIgnoringAsciiCase("ETag", "etag"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("\xC1", "\xE1"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("etag", "etags"));
  EXPECT_FALSE(platform::EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

TEST(Ascii, StartsWithIgnoringCase) {
  EXPECT_TRUE(platform::StartsWithIgnoringAsciiCase("HTTPS://x", "https://"));
  EXPECT_TRUE(platform::StartsWithIgnoringAsciiCase("http://", "http://"));
  EXPECT_FALSE(platform::StartsWithIgnoringAsciiCase("http:/", "http://"));
  EXPECT_FALSE(platform::StartsWithIgnoringAsciiCase("ftp://x", "http://"));
}

TEST(Ascii, DigitsAndHexDigits) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(platform::IsAsciiDigit(c)) << c;
  for (char c : {'/', ':', 'a', ' ', '\xB3'}) EXPECT_FALSE(platform::IsAsciiDigit(c)) << c;
  EXPECT_EQ(platform::AsciiHexValue('0'), 0);
  EXPECT_EQ(platform::AsciiHexValue('f'), 15);
  EXPECT_EQ(platform::AsciiHexValue('F'), 15);
  for (char c : {'g', 'G', '@', '`', '\xC6'}) EXPECT_EQ(platform::AsciiHexValue(c), -1) << c;
  EXPECT_EQ(platform::BytesFromHex("00fFa5"), std::string("\x00\xFF\xA5", 3));
  EXPECT_EQ(platform::BytesFromHex("abc"), "");
  EXPECT_EQ(platform::BytesFromHex("0g"), "");
}

}  // namespace
