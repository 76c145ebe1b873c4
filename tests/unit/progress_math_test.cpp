#include "ui/progress_math.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSampleTemplate = "下载速度: %s/s, 剩余时间 %d 秒";

}  // namespace

TEST(ProgressMath, UpdatesFollowTheChunksOfATransfer) {
  const struct {
    const char* what;
    int32_t total, received;
    uint32_t startTick, nowTick;
    int32_t lastValue;
    int32_t resumedFrom;
    const char* tmpl;
    bool send;
    int32_t value;     // sent value, and the value kept for the next chunk when sent
    const char* line;  // GBK bytes, as the sample template's literal is compiled to
  } cases[] = {
      {"worked example", 1000000, 250000, 5000, 7000, 0, 0, kSampleTemplate, true, 2500,
       "下载速度: 122.1 KB/s, 剩余时间 6 秒"},
      {"tick counter wrapped since the start", 1000000, 250000, 0xFFFFFC18u, 1000, 0, 0, kSampleTemplate, true, 2500,
       "下载速度: 122.1 KB/s, 剩余时间 6 秒"},
      {"first value 0 equals the initial last value", 1000000000, 16184, 0, 100, 0, 0, kSampleTemplate, false, 0, ""},
      {"first chunk within the start tick: bar moves, line empty", 40000, 16184, 500, 500, 0, 0, kSampleTemplate, true,
       4046, ""},
      {"chunk that completes the transfer", 40000, 40000, 0, 1000, 8092, 0, kSampleTemplate, false, 0, ""},
      {"unchanged value, also across attempts", 1000000, 250050, 0, 1000, 2500, 0, kSampleTemplate, false, 0, ""},
      {"more than announced: bar full, nothing left", 40000, 80000, 0, 1000, 5000, 0, kSampleTemplate, true, 10000,
       "下载速度: 78.1 KB/s, 剩余时间 0 秒"},
      {"value beyond 32 bits clamped", 1, 2000000000, 0, 1000, 0, 0, kSampleTemplate, true, 10000,
       "下载速度: 1.9 GB/s, 剩余时间 0 秒"},
      {"rate beyond 32 bits saturates", 2100000000, 2000000000, 0, 100, 0, 0, kSampleTemplate, true, 9523,
       "下载速度: 4.0 GB/s, 剩余时间 0 秒"},
      {"template without conversions", 1000000, 500000, 0, 1000, 2500, 0, "请稍候", true, 5000, "请稍候"},
      {"rate 0 always gives the empty line", 1000000, 500000, 0, 0, 2500, 0, "请稍候", true, 5000, ""},
      {"rate below one byte per second", 1000000, 1, 0, 2000, 1, 0, kSampleTemplate, true, 0, ""},
      // 750,000 held from a cut attempt, 250,000 more in 2 s: the bar shows half of the
      // whole, the speed and the time left count only this attempt's bytes.
      {"resumed transfer", 2000000, 1000000, 5000, 7000, 3750, 750000, kSampleTemplate, true, 5000,
       "下载速度: 122.1 KB/s, 剩余时间 8 秒"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::ProgressDisplayState state;
    state.lastProgressValue = c.lastValue;
    const ui::ProgressUpdate update =
        ui::ComputeProgressUpdate({c.total, c.received, c.startTick, c.nowTick, c.resumedFrom}, state, c.tmpl);
    EXPECT_EQ(update.send, c.send);
    EXPECT_EQ(update.next.lastProgressValue, c.send ? c.value : c.lastValue);
    if (!c.send) continue;
    EXPECT_EQ(update.value, c.value);
    EXPECT_EQ(update.line, c.line);
  }
}

TEST(ProgressMath, WithoutAnnouncedLengthShowsTheSpeedOncePerSecond) {
  // total 0: a chunk per 100 ms at 100 KiB each -> 1000 KiB/s.
  ui::ProgressDisplayState state;
  state.lastProgressValue = 7000;  // left by an earlier attempt that had a length
  std::string lines;
  int sent = 0;
  for (uint32_t tick = 0; tick <= 2500; tick += 100) {
    const auto received = static_cast<int32_t>(tick / 100 * 102400);
    const ui::ProgressUpdate update = ui::ComputeProgressUpdate({0, received, 0, tick}, state, kSampleTemplate);
    state = update.next;
    if (!update.send) continue;
    ++sent;
    EXPECT_EQ(update.value, 0) << "no length: the bar cannot show progress";
    lines += update.line + "|";
  }
  EXPECT_EQ(sent, 3);  // seconds 0, 1 and 2
  EXPECT_EQ(lines, "1000.0 KB/s|1000.0 KB/s|1000.0 KB/s|");
  EXPECT_EQ(state.lastProgressValue, 0);

  // The next attempt announces a length again: its first value 0 now sends nothing.
  const ui::ProgressUpdate first = ui::ComputeProgressUpdate({100000000, 1000, 0, 10}, state, kSampleTemplate);
  EXPECT_FALSE(first.send);
}
