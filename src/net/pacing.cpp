/*
 * Works out the pause before the next read: 4 ms after 6 ms of handling.
 */
#include "net/pacing.h"

namespace net {

double ChunkSchedule::DelayAfterChunk(double nowMs) {
  nextReadMs_ += kChunkPauseMs;
  if (nowMs - nextReadMs_ > kMaxCatchUpMs) nextReadMs_ = nowMs - kMaxCatchUpMs;
  return nextReadMs_ > nowMs ? nextReadMs_ - nowMs : 0;
}

}  // namespace net
