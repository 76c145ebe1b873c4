// The arithmetic of the installer download's progress display: from one progress callback
// of the transfer to the bar value and the speed/time-left line, or to no update at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

inline constexpr int32_t kProgressRange = 10000;  // the bar runs 0..10000, hundredths of a percent

// One progress callback of the HTTP engine, with the tick count taken when it arrived.
struct ProgressSample {
  int32_t total;            // announced length; 0 (or less) when the server announced none
  int32_t received;         // body bytes so far, this chunk included
  uint32_t startTick;       // ms tick when the transfer began
  uint32_t nowTick;         // ms tick now
  int32_t resumedFrom = 0;  // of `received`, the bytes held before this transfer began
};

// What the display remembers between callbacks. It lives as long as the process, across
// download attempts: an attempt whose first value equals the last one shown sends nothing.
struct ProgressDisplayState {
  int32_t lastProgressValue = 0;
  // Only while no length is announced: the elapsed whole second of the last speed line, so
  // that the line changes at most once a second instead of on every chunk.
  uint32_t lastSpeedSecond = UINT32_MAX;
};

struct ProgressUpdate {
  bool send = false;          // false: leave the bar and the line as they are
  int32_t value = 0;          // the bar's position, 0..kProgressRange
  std::string line;           // the progress line; empty while no rate can be measured
  ProgressDisplayState next;  // the state to keep for the next callback
};

// With an announced length: the value is received * 10000 / total; an unchanged value and
// the chunk that completes the transfer send nothing. The rate is received bytes per elapsed
// second, counting only this transfer's bytes, not those held from an earlier one (an
// elapsed time of 0 gives rate 0 and the empty line); the line is the template
// formatted with FormatSize(rate) and the whole seconds left.
//
// More bytes than announced keep the bar full (10000) and give 0 seconds left. A rate beyond
// 32 bits reads as the largest 32-bit rate rather than wrapping.
//
// Without an announced length there is nothing to measure progress against and no time
// left to tell, and the template (the server's text) has a place for the time left that
// cannot be filled honestly. The bar then stays at 0 and the line is the speed alone,
// FormatSize(rate) + "/s" (such as "122.1 KB/s"), updated once per elapsed second.
[[nodiscard]] ProgressUpdate ComputeProgressUpdate(const ProgressSample& sample, const ProgressDisplayState& state,
                                                   std::string_view progressTemplate);

}  // namespace ui
