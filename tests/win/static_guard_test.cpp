// The program's own guards of function-local statics (linked into these tests too): one
// construction however many threads arrive at once, and a construction that fails is
// tried again by the next caller.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> slowConstructions{0};

struct SlowToConstruct {
  SlowToConstruct() {
    ++slowConstructions;
    Sleep(100);  // long enough for every other thread to arrive while it runs
    value = 42;
  }
  int value = 0;
};

int SharedValue() {
  static SlowToConstruct shared;
  return shared.value;
}

TEST(StaticGuard, ThreadsArrivingTogetherSeeOneFinishedConstruction) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<int> seen(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kThreads) Sleep(0);
      seen[i] = SharedValue();
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(slowConstructions, 1);
  for (int value : seen) EXPECT_EQ(value, 42);
}

int failuresLeft = 1;
int onceConstructions = 0;

struct FailsOnce {
  FailsOnce() {
    if (failuresLeft > 0) {
      --failuresLeft;
      throw std::runtime_error("first construction fails");
    }
    ++onceConstructions;
  }
};

bool ConstructFailsOnce() {
  try {
    static FailsOnce once;
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

TEST(StaticGuard, AFailedConstructionIsTriedAgain) {
  EXPECT_FALSE(ConstructFailsOnce());
  EXPECT_TRUE(ConstructFailsOnce());
  EXPECT_TRUE(ConstructFailsOnce());
  EXPECT_EQ(onceConstructions, 1);  // constructed once after the failure, not again
}

}  // namespace
