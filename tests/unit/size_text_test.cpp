#include "config/size_text.h"

#include <gtest/gtest.h>

TEST(SizeText, OneDecimalHalvesUpUnitChosenBeforeRounding) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0.0 KB"},
      {51, "0.0 KB"},
      {52, "0.1 KB"},
      {256, "0.3 KB"},  // 0.25 rounds up, not to even
      {1023, "1.0 KB"},
      {1280, "1.3 KB"},  // 1.25 rounds up
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {5368709120, "5.0 GB"},
      {1099511627776, "1024.0 GB"},
      {12800, "12.5 KB"},
      {INT64_MAX, "8589934592.0 GB"},  // no overflow in the rounding
  };
  for (const auto& c : cases) EXPECT_EQ(config::FormatSize(c.bytes), c.text) << c.bytes;
}
