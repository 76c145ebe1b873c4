// The transfer's pace: at most one chunk per kChunkPauseMs, by a schedule rather than a
// pause after each chunk, so that the time a chunk takes to arrive and be handled is not
// added to the pause and a transfer reaches its ceiling.
#pragma once

#include <cstdint>

namespace net {

// One chunk per this many milliseconds: at most 1,618,400 bytes a second.
inline constexpr double kChunkPauseMs = 10;
// A transfer that fell behind its schedule (a slow network, a coarse system timer) may
// read without pausing until it has caught up this much, never more.
inline constexpr double kMaxCatchUpMs = 100;

// Time as the pacing sees it: a monotonic clock and a way to wait on it.
class PaceClock {
 public:
  virtual double NowMs() = 0;
  virtual void SleepMs(double milliseconds) = 0;

 protected:
  ~PaceClock() = default;
};

// Read n may start no earlier than the first read's start + n x kChunkPauseMs. Behind
// schedule there is no pause; the schedule is moved on so that at most kMaxCatchUpMs of
// lag is ever made up. So a transfer is never ahead of the ceiling counted from its start.
class ChunkSchedule {
 public:
  explicit ChunkSchedule(double firstReadMs) : nextReadMs_(firstReadMs) {}

  // After a chunk has been handled at `nowMs`: how long to wait before the next read.
  double DelayAfterChunk(double nowMs);

 private:
  double nextReadMs_;
};

}  // namespace net
