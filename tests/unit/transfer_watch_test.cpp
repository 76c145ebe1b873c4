// When the watchdog gives a transfer up: the progress floor and the time limit.
#include "net/transfer_watch.h"

#include <gtest/gtest.h>

namespace {

using net::kProgressFloorBytes;
using net::kProgressWindowMs;

// Each step gives a running total of bytes, not the gain since the step before. In the third case
// the last total is the floor minus one byte above the total at the end of the second window, so
// the third window fails.
TEST(TransferWatch, ProgressFloorPerWindow) {
  struct Step {
    uint64_t atMs;
    int64_t received;
    bool givesUp;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"silence is given up once the first window ends",
       {{1000, 0, false}, {kProgressWindowMs - 1, 0, false}, {kProgressWindowMs, 0, true}}},
      {"a byte every 20 s stays below the floor", {{20000, 1, false}, {40000, 2, true}}},
      {"exactly the floor passes, the next window starts over",
       {{kProgressWindowMs, kProgressFloorBytes, false},
        {2 * kProgressWindowMs - 1, kProgressFloorBytes + 5000, false},
        {2 * kProgressWindowMs, kProgressFloorBytes + 5000, false},
        {3 * kProgressWindowMs, kProgressFloorBytes + 5000 + kProgressFloorBytes - 1, true}}},
      {"a slow but steady server never is",
       {{30000, 4000, false}, {60000, 8000, false}, {90000, 12000, false}, {600000, 80000, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The watch remembers its window between calls, so each case gets a new one. The second 0 sets
    // no time limit: the steady server is still accepted at 600000 ms.
    net::TransferWatch watch(0, 0);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.atMs);
      EXPECT_EQ(watch.ShouldGiveUp(step.atMs, step.received), step.givesUp);
    }
  }
}

TEST(TransferWatch, TimeLimitEndsEvenAFastTransfer) {
  // Start 5000 plus limit 60000 makes 65000 the first refused moment; bytes received do not extend
  // it.
  net::TransferWatch watch(5000, 60000);
  EXPECT_FALSE(watch.ShouldGiveUp(64999, 50'000'000));
  EXPECT_TRUE(watch.ShouldGiveUp(65000, 60'000'000));
}

TEST(TimeBudget, SharedTimeRunsOutAndStaysOut) {
  // 60000 - 25000 leaves 35000. The next charge of 40000 is larger than that, and the rest must
  // stop at 0 instead of wrapping.
  net::TimeBudget budget(60000);
  budget.Charge(25000);
  EXPECT_EQ(budget.remainingMs(), 35000u);
  EXPECT_FALSE(budget.exhausted());
  budget.Charge(40000);
  EXPECT_EQ(budget.remainingMs(), 0u);
  EXPECT_TRUE(budget.exhausted());
}

}  // namespace
