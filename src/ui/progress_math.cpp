#include "ui/progress_math.h"

#include "config/size_text.h"
#include "config/template_format.h"
#include "platform/wide_division.h"

namespace ui {

namespace {

uint32_t ElapsedMs(const ProgressSample& sample) {
  return sample.nowTick - sample.startTick;  // unsigned: correct across the tick counter's wrap
}

// Whole bytes per second; 0 when no time has passed.
uint32_t BytesPerSecond(int32_t received, uint32_t elapsedMs) {
  // A zero result also covers rates below one byte per second, and callers must test for it before
  // dividing by the rate.
  if (elapsedMs == 0 || received <= 0) return 0;
  const double rate = received / (elapsedMs / 1000.0);
  return rate >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(rate);
}

// `total` is positive.
int32_t ProgressValue(int32_t total, int32_t received) {
  if (received <= 0) return 0;
  if (received >= total) return kProgressRange;
  uint32_t unused = 0;
  return static_cast<int32_t>(platform::DivideWide(static_cast<uint64_t>(received) * kProgressRange, total, unused));
}

ProgressUpdate WithAnnouncedLength(const ProgressSample& sample, const ProgressDisplayState& state,
                                   std::string_view progressTemplate) {
  ProgressUpdate update;
  update.next = state;
  if (sample.received == sample.total) return update;  // the last chunk: the worker moves on

  const int32_t value = ProgressValue(sample.total, sample.received);
  if (value == state.lastProgressValue) return update;
  update.next.lastProgressValue = value;
  update.send = true;
  update.value = value;

  const uint32_t rate = BytesPerSecond(sample.received - sample.resumedFrom, ElapsedMs(sample));
  if (rate == 0) return update;
  const uint32_t bytesLeft = sample.received < sample.total ? static_cast<uint32_t>(sample.total - sample.received) : 0;
  const auto secondsLeft = static_cast<int32_t>(bytesLeft / rate);  // fits: bytesLeft < 2^31
  update.line = config::FormatTemplate(progressTemplate, {config::FormatSize(rate), secondsLeft});
  return update;
}

ProgressUpdate WithoutAnnouncedLength(const ProgressSample& sample, const ProgressDisplayState& state) {
  ProgressUpdate update;
  update.next = state;
  const uint32_t elapsedMs = ElapsedMs(sample);
  const uint32_t rate = BytesPerSecond(sample.received - sample.resumedFrom, elapsedMs);
  const uint32_t second = elapsedMs / 1000;
  if (rate == 0 || second == state.lastSpeedSecond) return update;

  update.next.lastProgressValue = 0;
  update.next.lastSpeedSecond = second;
  update.send = true;
  update.value = 0;
  update.line = config::FormatSize(rate) + "/s";
  return update;
}

}  // namespace

ProgressUpdate ComputeProgressUpdate(const ProgressSample& sample, const ProgressDisplayState& state,
                                     std::string_view progressTemplate) {
  if (sample.total <= 0) return WithoutAnnouncedLength(sample, state);
  return WithAnnouncedLength(sample, state, progressTemplate);
}

}  // namespace ui
