#include "net/http_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// A response scripted as head texts and the piece sizes its reads deliver.
class FakeConnection final : public net::Connection {
 public:
  std::string status = "200";
  std::string contentLength;
  std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  std::string body;
  bool failAtEnd = false;  // the read after the last byte fails instead of ending
  // Most bytes one read delivers; a value below the requested capacity imitates a network that
  // hands data over in small pieces.
  size_t pieceLimit = net::kChunkSize;
  // One entry per Read call, including a final one that delivers nothing, so its size tells how
  // many reads were made.
  std::vector<size_t> asked;

  std::string StatusText() override { return status; }
  std::string ContentLengthText() override { return contentLength; }
  std::string RawHeaders() override { return head; }
  // Delivers the smallest of the capacity, pieceLimit and the bytes left: a body of 40000 read in
  // full chunks comes as 16184, 16184, 7632 and then 0. Only that zero can set the failure flag,
  // so earlier bytes still arrive normally and the reader must ask ReadFailed after it to tell a
  // clean end from a broken one.
  size_t Read(char* buffer, size_t capacity) override {
    asked.push_back(capacity);
    const size_t count = std::min({capacity, pieceLimit, body.size() - offset_});
    std::memcpy(buffer, body.data() + offset_, count);
    offset_ += count;
    if (count == 0) failed_ = failAtEnd;
    return count;
  }
  bool ReadFailed() const override { return failed_; }

 private:
  size_t offset_ = 0;
  bool failed_ = false;
};

struct Call {
  int32_t total;
  int32_t received;
  uint32_t startTick;
  int32_t resumedFrom;
};
// Every read is handled instantly, so the schedule asks for a full step each time.
class CountingClock final : public net::PaceClock {
 public:
  double NowMs() override { return now; }
  void SleepMs(double ms) override {
    EXPECT_DOUBLE_EQ(ms, 10.0);
    now += ms;
    ++sleeps;
  }
  double now = 1000;
  int sleeps = 0;
};

// The pattern repeats every 251 bytes and a chunk of 16184 leaves 120 over, so neighbouring chunks
// start at different places in it. A chunk lost, repeated or swapped therefore shows when the
// bytes are compared.
std::string Body(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i % 251);
  return body;
}

// Receives the transfer's progress itself and records every call.
class RunTransferTest : public ::testing::Test, public net::ProgressReceiver {
 protected:
  bool OnProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom) override {
    calls.push_back({total, received, startTick, resumedFrom});
    return stopAfterCalls == 0 || calls.size() < stopAfterCalls;
  }
  net::TransferResult Run(FakeConnection& connection, std::vector<std::string>* lines = nullptr,
                          int64_t maxBodyBytes = INT64_MAX) {
    net::StringSink sink(received);
    return net::RunTransfer(connection, 4242u, sink, {lines, this, maxBodyBytes, &clock});
  }
  std::vector<Call> calls;
  size_t stopAfterCalls = 0;  // 0: never stop
  std::string received;
  CountingClock clock;
};

TEST_F(RunTransferTest, FullChunksReportRunningTotalsWithOneStartTick) {
  FakeConnection connection;
  connection.contentLength = "40000";
  connection.body = Body(40000);

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.Complete());
  EXPECT_EQ(received, connection.body);
  ASSERT_EQ(calls.size(), 3u);
  const int32_t expected[] = {16184, 32368, 40000};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].total, 40000);
    EXPECT_EQ(calls[i].received, expected[i]);
    EXPECT_EQ(calls[i].startTick, 4242u);
  }
  EXPECT_EQ(clock.sleeps, 2) << "a pause after each chunk but the one that completes the body";
  for (size_t size : connection.asked) EXPECT_EQ(size, 16184u);
}

// A short read is passed on at once, not topped up to a full chunk: pieces of 4, 4 and 2 bytes are
// reported as 4, 8 and 10.
TEST_F(RunTransferTest, SmallPiecesAreReportedAsTheyArrive) {
  FakeConnection connection;
  connection.contentLength = "10";
  connection.body = Body(10);
  connection.pieceLimit = 4;

  Run(connection);

  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].received, 4);
  EXPECT_EQ(calls[1].received, 8);
  EXPECT_EQ(calls[2].received, 10);
}

TEST_F(RunTransferTest, TotalIsZeroWhenContentLengthIsMissingOrNotANumber) {
  for (const char* length : {"", "abc", "12x", " 12", "-5"}) {
    SCOPED_TRACE(length);
    calls.clear();
    clock.sleeps = 0;
    FakeConnection connection;
    connection.contentLength = length;
    connection.body = Body(20000);
    const net::TransferResult result = Run(connection);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].total, 0);
    EXPECT_EQ(calls[1].total, 0);
    EXPECT_TRUE(result.Complete()) << "no announced length to fall short of";
    EXPECT_EQ(clock.sleeps, 2) << "without a length no chunk is known to be the last";
  }
}

TEST_F(RunTransferTest, EmptyBodyCallsNothing) {
  FakeConnection connection;
  connection.contentLength = "0";

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.Complete());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_TRUE(received.empty());
}

TEST_F(RunTransferTest, StopOnFirstCallbackKeepsOnlyTheFirstChunkAndTheStatus) {
  FakeConnection connection;
  connection.contentLength = "40000";
  connection.body = Body(40000);
  stopAfterCalls = 1;

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(received, connection.body.substr(0, 16184));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(connection.asked.size(), 1u) << "nothing read after the stop";
  EXPECT_EQ(clock.sleeps, 0) << "the loop is left at once";
}

// Without an announced length the byte count cannot show a loss; the failure flag is all that
// separates this ending from a complete body.
TEST_F(RunTransferTest, FailedReadEndsTheBodyAndIsNotComplete) {
  FakeConnection connection;
  connection.contentLength = "";
  connection.body = Body(20000);
  connection.failAtEnd = true;

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.status, 200) << "the status already read is kept";
  EXPECT_TRUE(result.readFailed);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(received, connection.body);
}

// The connection ends without an error here, so only comparing 30000 with the announced 40000
// reveals the missing part.
TEST_F(RunTransferTest, BodyShorterThanAnnouncedIsNotComplete) {
  FakeConnection connection;
  connection.contentLength = "40000";
  connection.body = Body(30000);

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.received, 30000);
  EXPECT_EQ(calls.back().total, 40000);
  EXPECT_FALSE(result.Complete());
}

// With no gate set, the status has no say in whether the body is read; callers must look at it
// themselves.
TEST_F(RunTransferTest, ErrorStatusBodyIsReadLikeAnyOther) {
  FakeConnection connection;
  connection.status = "404";
  connection.body = "<html>missing</html>";

  const net::TransferResult result = Run(connection);

  EXPECT_EQ(result.status, 404);
  EXPECT_EQ(received, "<html>missing</html>");
}

// The blank in "200 " spoils the whole text. 99999999999 does parse as a 64-bit number but is too
// large for a status, and must become 0 rather than a value cut to 32 bits.
TEST_F(RunTransferTest, StatusIsZeroWhenEmptyOrNotANumber) {
  for (const char* status : {"", "OK", "200 ", "99999999999"}) {
    SCOPED_TRACE(status);
    FakeConnection connection;
    connection.status = status;
    EXPECT_EQ(Run(connection).status, 0);
  }
}

TEST_F(RunTransferTest, SinkThatCannotKeepAChunkEndsTheTransfer) {
  class FullSink final : public net::ByteSink {
   public:
    bool Append(const char*, size_t) override { return false; }
  } sink;
  FakeConnection connection;
  connection.body = Body(40000);

  const net::TransferResult result = net::RunTransfer(connection, 0, sink, {nullptr, this, INT64_MAX, &clock});

  EXPECT_TRUE(result.sinkFailed);
  EXPECT_FALSE(result.Complete());
  EXPECT_TRUE(calls.empty());
}

// The stale entry shows that the list is replaced, not appended to. The empty line that closes the
// head gives no entry.
TEST_F(RunTransferTest, HeaderLinesReplaceTheListStatusLineFirst) {
  FakeConnection connection;
  connection.head = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Test: a b\r\n\r\n";
  std::vector<std::string> lines = {"stale"};

  Run(connection, &lines);

  EXPECT_EQ(lines, (std::vector<std::string>{"HTTP/1.1 200 OK", "Content-Length: 0", "X-Test: a b"}));
}

// The first chunk fits under 20000, but the second would reach 32368, so it is dropped whole
// rather than cut at the limit. Its size is known only once it is read, hence two reads.
TEST_F(RunTransferTest, BodyPastItsLimitFailsWithoutKeepingTheRest) {
  FakeConnection connection;
  connection.body = Body(40000);  // no announced length: only the reads show the size

  const net::TransferResult result = Run(connection, nullptr, 20000);

  EXPECT_TRUE(result.tooLarge);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(received, connection.body.substr(0, 16184)) << "the chunk that passes the limit is not kept";
  EXPECT_EQ(connection.asked.size(), 2u) << "nothing read after the limit";
}

// One byte too many in the announcement is enough: the limit is compared with it before the first
// read, while the status from the head is still filled in.
TEST_F(RunTransferTest, AnnouncedLengthPastTheLimitReadsNothing) {
  FakeConnection connection;
  connection.contentLength = "40001";
  connection.body = Body(40001);

  const net::TransferResult result = Run(connection, nullptr, 40000);

  EXPECT_TRUE(result.tooLarge);
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(connection.asked.empty());
  EXPECT_TRUE(calls.empty());
}

// The limit is inclusive, both for the announced length and for the bytes counted while reading.
TEST_F(RunTransferTest, BodyOfExactlyTheLimitIsComplete) {
  FakeConnection connection;
  connection.contentLength = "40000";
  connection.body = Body(40000);
  EXPECT_TRUE(Run(connection, nullptr, 40000).Complete());
}

TEST(ParseDecimal, WholeTextMustBeANumber) {
  const std::tuple<const char*, bool, int64_t> cases[] = {
      {"0", true, 0},
      {"200", true, 200},
      {"+7", true, 7},
      {"-12", true, -12},
      {"", false, 0},
      {"+", false, 0},
      {"1.5", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
  };
  for (const auto& [text, ok, expected] : cases) {
    SCOPED_TRACE(text);
    int64_t value = -99;
    EXPECT_EQ(net::ParseDecimal(text, value), ok);
    if (ok) {
      EXPECT_EQ(value, expected);
    }
  }
}

TEST(SplitHeaderLines, AcceptsBareLineFeedsAndMissingTerminator) {
  EXPECT_EQ(net::SplitHeaderLines("A\nB: c"), (std::vector<std::string>{"A", "B: c"}));
  EXPECT_TRUE(net::SplitHeaderLines("").empty());
}

}  // namespace

// A gate that answers with a fixed offset and remembers what it was shown.
class FixedGate final : public net::HeadGate {
 public:
  explicit FixedGate(int64_t offset) : offset_(offset) {}
  // The tests answer 30000 to say that so many bytes are already held and the body continues them,
  // or -1 to refuse the body.
  int64_t Admit(int32_t status, int64_t announced, const std::string& head) override {
    seen = {status, announced};
    this->head = head;
    return offset_;
  }
  std::pair<int32_t, int64_t> seen;
  std::string head;

 private:
  int64_t offset_;
};

TEST_F(RunTransferTest, GateContinuingHeldBytesCountsThemInTotalsAndLimit) {
  FakeConnection connection;
  connection.status = "206";
  connection.contentLength = "20000";
  connection.head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 30000-49999/50000\r\n\r\n";
  connection.body = Body(20000);
  FixedGate gate(30000);
  net::StringSink sink(received);

  const net::TransferResult result = net::RunTransfer(connection, 7u, sink, {nullptr, this, INT64_MAX, &clock, &gate});

  EXPECT_EQ(gate.seen, std::make_pair(206, int64_t{20000}));
  EXPECT_EQ(gate.head, connection.head);
  EXPECT_TRUE(result.Complete());
  EXPECT_EQ(result.resumedFrom, 30000);
  EXPECT_EQ(result.received, 20000);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].total, 50000);
  EXPECT_EQ(calls[0].received, 30000 + 16184);
  EXPECT_EQ(calls[1].received, 50000);
  EXPECT_EQ(calls[1].resumedFrom, 30000);
  EXPECT_EQ(clock.sleeps, 1) << "the answer's own length marks its last chunk, not the whole file's";

  // The limit is the whole file's: held bytes and the rest together.
  FakeConnection again = connection;
  FixedGate gateAgain(30000);
  received.clear();
  const net::TransferResult limited = net::RunTransfer(again, 7u, sink, {nullptr, nullptr, 49999, &clock, &gateAgain});
  EXPECT_TRUE(limited.tooLarge);
  EXPECT_EQ(received, "");
}

TEST_F(RunTransferTest, RefusedBodyIsNotRead) {
  FakeConnection connection;
  connection.status = "503";
  connection.body = Body(100);
  FixedGate gate(-1);
  net::StringSink sink(received);

  const net::TransferResult result = net::RunTransfer(connection, 0, sink, {nullptr, this, INT64_MAX, &clock, &gate});

  EXPECT_TRUE(result.refused);
  EXPECT_FALSE(result.Complete());
  EXPECT_EQ(result.status, 503);
  EXPECT_TRUE(connection.asked.empty());
  EXPECT_TRUE(calls.empty());
}
