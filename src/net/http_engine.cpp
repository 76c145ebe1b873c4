#include "net/http_engine.h"

#include <limits>

#include "platform/ascii.h"

namespace net {

bool ParseDecimal(const std::string& text, int64_t& value) {
  size_t pos = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) pos = 1;
  if (pos == text.size()) return false;
  uint64_t magnitude = 0;
  // The limit, 2^63 or 2^63 - 1, as its tenth and its last digit: constants, so no
  // 64-bit division is left to do.
  constexpr uint64_t kLimitTenth = ((uint64_t{1} << 63) - 1) / 10;
  const unsigned limitLastDigit = negative ? 8 : 7;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (!platform::IsAsciiDigit(c)) return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > kLimitTenth || (magnitude == kLimitTenth && digit > limitLastDigit)) return false;
    magnitude = magnitude * 10 + digit;
  }
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

std::vector<std::string> SplitHeaderLines(const std::string& head) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    size_t stop = end;
    // A line ended by a bare LF is taken too.
    if (stop > start && head[stop - 1] == '\r') --stop;
    lines.emplace_back(head, start, stop - start);
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

namespace {

int32_t ReadStatus(Connection& connection) {
  int64_t value = 0;
  if (!ParseDecimal(connection.StatusText(), value)) return 0;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

int64_t ReadAnnouncedLength(Connection& connection) {
  // A negative length counts as unknown, like a missing one.
  int64_t value = 0;
  if (!ParseDecimal(connection.ContentLengthText(), value) || value < 0) return -1;
  return value;
}

// The callback's signed 32-bit view of a count; larger bodies than it can show are
// reported as 0 rather than as a wrapped-around number.
int32_t AsCallbackCount(int64_t count) {
  return count >= 0 && count <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(count) : 0;
}

// Waits until the schedule allows the next read.
void KeepToSchedule(ChunkSchedule& schedule, PaceClock& clock) {
  const double delay = schedule.DelayAfterChunk(clock.NowMs());
  if (delay > 0) clock.SleepMs(delay);
}

}  // namespace

TransferResult RunTransfer(Connection& connection, uint32_t startTick, ByteSink& sink, const TransferOptions& options) {
  TransferResult result;
  const std::string head = options.headerLines || options.gate ? connection.RawHeaders() : std::string();
  if (options.headerLines) *options.headerLines = SplitHeaderLines(head);
  result.announced = ReadAnnouncedLength(connection);
  result.status = ReadStatus(connection);
  if (options.gate) {
    result.resumedFrom = options.gate->Admit(result.status, result.announced, head);
    if (result.resumedFrom < 0) {
      result.resumedFrom = 0;
      result.refused = true;
      return result;
    }
  }
  const int64_t held = result.resumedFrom;
  if (result.announced > options.maxBodyBytes - held) {
    result.tooLarge = true;
    return result;
  }
  const int32_t total = result.announced < 0 ? 0 : AsCallbackCount(held + result.announced);
  const int32_t resumedFrom = AsCallbackCount(held);

  ChunkSchedule schedule(options.clock ? options.clock->NowMs() : 0);
  char buffer[kChunkSize];
  for (;;) {
    const size_t count = connection.Read(buffer, sizeof buffer);
    if (count == 0) {
      result.readFailed = connection.ReadFailed();
      break;
    }
    if (static_cast<int64_t>(count) > options.maxBodyBytes - held - result.received) {
      result.tooLarge = true;
      break;
    }
    if (!sink.Append(buffer, count)) {
      result.sinkFailed = true;
      break;
    }
    result.received += static_cast<int64_t>(count);
    if (options.progress &&
        !options.progress->OnProgress(total, AsCallbackCount(held + result.received), startTick, resumedFrom)) {
      result.stopped = true;
      break;
    }
    // The chunk that completes an announced body is followed only by the read that
    // returns 0: pausing before it would only delay the answer.
    const bool bodyComplete = result.received == result.announced;
    if (options.clock && !bodyComplete) KeepToSchedule(schedule, *options.clock);
  }
  return result;
}

}  // namespace net
