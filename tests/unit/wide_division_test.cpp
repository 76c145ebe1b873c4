#include "platform/wide_division.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(WideDivision, AgreesWithTheOperators) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  const uint64_t dividends[] = {0,   1, 9, 10, 95, 96, 0xFFFFFFFF, 0x100000000, 0x123456789ABCDEF0, uint64_t{1} << 63,
                                kMax};
  const uint32_t divisors[] = {1, 2, 7, 10, 96, 0x80000000, 0xFFFFFFFF};
  for (const uint64_t dividend : dividends) {
    for (const uint32_t divisor : divisors) {
      uint32_t remainder = 12345;
      EXPECT_EQ(platform::DivideWide(dividend, divisor, remainder), dividend / divisor) << dividend << " / " << divisor;
      EXPECT_EQ(remainder, dividend % divisor) << dividend << " % " << divisor;
    }
  }
}

TEST(WideDivision, SignedRoundsTowardZero) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  const int64_t dividends[] = {0, 7, -7, 95, -95, 96, -96, -97, kMax, kMin, kMin + 1};
  const int32_t divisors[] = {
      1, 2, -2, 96, -96, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  for (const int64_t dividend : dividends) {
    for (const int32_t divisor : divisors) {
      EXPECT_EQ(platform::DivideWideSigned(dividend, divisor), dividend / divisor) << dividend << " / " << divisor;
    }
  }
}

}  // namespace
