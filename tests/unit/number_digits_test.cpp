#include "platform/number_digits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NumberDigits, DecimalTextOfEveryWidth) {
  EXPECT_EQ(platform::DecimalText(0), "0");
  EXPECT_EQ(platform::DecimalText(10), "10");
  EXPECT_EQ(platform::DecimalText(4294967296), "4294967296");
  EXPECT_EQ(platform::DecimalText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(platform::SignedDecimalText(0), "0");
  EXPECT_EQ(platform::SignedDecimalText(-1), "-1");
  EXPECT_EQ(platform::SignedDecimalText(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(platform::SignedDecimalText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(NumberDigits, ErrorCodeAsTheLogShowsIt) {
  EXPECT_EQ(platform::ErrorCodeText(0), "(0x00000000)");
  EXPECT_EQ(platform::ErrorCodeText(0x800B0109), "(0x800B0109)");
  EXPECT_EQ(platform::ErrorCodeText(0xFFFFFFFF), "(0xFFFFFFFF)");
}

}  // namespace
