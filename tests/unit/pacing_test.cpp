// The chunk schedule against a simulated clock: the ceiling is reached, never passed.
#include "net/pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "net/http_engine.h"

namespace {

// A system timer whose sleeps end on the next tick at or after the asked time, as
// Windows' default 15.625 ms timer does; 0 means exact sleeps.
class SimulatedClock final : public net::PaceClock {
 public:
  explicit SimulatedClock(double tickMs) : tickMs_(tickMs) {}
  double NowMs() override { return now; }
  void SleepMs(double ms) override {
    const double wake = now + ms;
    now = tickMs_ > 0 ? std::ceil(wake / tickMs_) * tickMs_ : wake;
  }
  double now = 0;

 private:
  double tickMs_;
};

// A body of `chunks` full chunks, each read taking `readMs` (and one read `stallMs` more).
class TimedConnection final : public net::Connection {
 public:
  TimedConnection(SimulatedClock& clock, size_t chunks, double readMs)
      : clock_(clock), left_(chunks), readMs_(readMs) {}
  std::string StatusText() override { return "200"; }
  std::string ContentLengthText() override { return ""; }
  std::string RawHeaders() override { return ""; }
  size_t Read(char*, size_t capacity) override {
    if (left_ == 0) return 0;
    starts.push_back(clock_.now);
    clock_.now += readMs_ + (starts.size() == stallAtRead ? stallMs : 0);
    --left_;
    return capacity;
  }
  bool ReadFailed() const override { return false; }

  std::vector<double> starts;
  size_t stallAtRead = 0;  // 1-based; 0: no stall
  double stallMs = 0;

 private:
  SimulatedClock& clock_;
  size_t left_;
  double readMs_;
};

class DiscardSink final : public net::ByteSink {
 public:
  bool Append(const char*, size_t) override { return true; }
};

// Bytes per second over the whole transfer, as a share of the ceiling.
double ShareOfCeiling(const TimedConnection& connection, double endMs) {
  const double bytes = static_cast<double>(connection.starts.size()) * net::kChunkSize;
  const double ceiling = net::kChunkSize / net::kChunkPauseMs;  // bytes per ms
  return bytes / (endMs - connection.starts.front()) / ceiling;
}

void ExpectNeverAheadOfTheCeiling(const TimedConnection& connection) {
  for (size_t n = 0; n < connection.starts.size(); ++n) {
    ASSERT_GE(connection.starts[n] + 1e-9, connection.starts[0] + n * net::kChunkPauseMs) << "read " << n;
  }
}

struct PaceCase {
  const char* what;
  double tickMs;
  double readMs;
  double minimumShare;
};

TEST(ChunkSchedule, ReachesTheCeilingWithoutPassingIt) {
  const PaceCase cases[] = {
      {"exact sleeps, quick reads", 0, 0.3, 0.99},
      {"sleeps rounded up to the 15.625 ms timer", 15.625, 0.3, 0.97},
      {"coarse timer, reads taking most of a step", 15.625, 8, 0.97},
  };
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedClock clock(c.tickMs);
    TimedConnection connection(clock, 2000, c.readMs);
    DiscardSink sink;
    net::RunTransfer(connection, 0, sink, {nullptr, nullptr, INT64_MAX, &clock});
    ExpectNeverAheadOfTheCeiling(connection);
    EXPECT_GE(ShareOfCeiling(connection, clock.now), c.minimumShare);
  }
}

TEST(ChunkSchedule, CatchesUpAtMostTheAllowedLag) {
  SimulatedClock clock(0);
  TimedConnection connection(clock, 200, 0.1);
  connection.stallAtRead = 50;  // the network pauses for half a second
  connection.stallMs = 500;
  DiscardSink sink;
  net::RunTransfer(connection, 0, sink, {nullptr, nullptr, INT64_MAX, &clock});

  ExpectNeverAheadOfTheCeiling(connection);
  // Counted from the first read after the stall, the reads make up 100 ms of the lost
  // half second, never more, and then keep to the schedule again.
  const size_t resumed = connection.stallAtRead;  // index of the first read after it
  const double base = connection.starts[resumed];
  for (size_t n = resumed; n < connection.starts.size(); ++n) {
    ASSERT_GE(connection.starts[n] - base + 1e-9, (n - resumed) * net::kChunkPauseMs - net::kMaxCatchUpMs) << n;
  }
  const size_t last = connection.starts.size() - 1;
  EXPECT_NEAR(connection.starts[last] - base, (last - resumed) * net::kChunkPauseMs - net::kMaxCatchUpMs, 0.5);
}

TEST(ChunkSchedule, NoClockMeansNoPacing) {
  SimulatedClock clock(0);
  TimedConnection connection(clock, 5, 0);
  DiscardSink sink;
  net::RunTransfer(connection, 0, sink, {});
  EXPECT_EQ(clock.now, 0);
}

}  // namespace
