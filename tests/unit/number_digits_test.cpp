#include "platform/number_digits.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberDigits, ErrorCodeAsTheLogShowsIt) {
  EXPECT_EQ(ErrorCodeText(0), "(0x00000000)");
  EXPECT_EQ(ErrorCodeText(0x800B0109), "(0x800B0109)");
  EXPECT_EQ(ErrorCodeText(0xFFFFFFFF), "(0xFFFFFFFF)");
}

}  // namespace
