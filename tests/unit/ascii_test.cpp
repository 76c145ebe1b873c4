#include "platform/ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, FoldsOnlyAsciiLetters) {
  // "\xB0\xC1" is a GBK character whose bytes would fold if read as Latin-1 letters.
  EXPECT_EQ(AsciiLowered("Header\xB0\xC1Img[Z]@"), "header\xB0\xC1img[z]@");
  EXPECT_TRUE(EqualsIgnoringAsciiCase("ETag", "etag"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC1", "\xE1"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("etag", "etags"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // 0x5B and 0x7B differ by the case bit only
}

TEST(Ascii, StartsWithIgnoringCase) {
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTPS://x", "https://"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("http://", "http://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("http:/", "http://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("ftp://x", "http://"));
}

TEST(Ascii, DigitsAndHexDigits) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(IsAsciiDigit(c)) << c;
  for (char c : {'/', ':', 'a', ' ', '\xB3'}) EXPECT_FALSE(IsAsciiDigit(c)) << c;
  EXPECT_EQ(AsciiHexValue('0'), 0);
  EXPECT_EQ(AsciiHexValue('f'), 15);
  EXPECT_EQ(AsciiHexValue('F'), 15);
  for (char c : {'g', 'G', '@', '`', '\xC6'}) EXPECT_EQ(AsciiHexValue(c), -1) << c;
  EXPECT_EQ(BytesFromHex("00fFa5"), std::string("\x00\xFF\xA5", 3));
  EXPECT_EQ(BytesFromHex("abc"), "");
  EXPECT_EQ(BytesFromHex("0g"), "");
}

}  // namespace
