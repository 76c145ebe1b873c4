// WinInet transfers against the local test server.
#include "net/http_win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "temp_folder.h"
#include "test_server_client.h"

namespace {

struct Call {
  int32_t total;
  int32_t received;
  uint32_t startTick;
};

const char kOldTarget[] = "the previous content";
// The first member is the limit on body bytes. No time budget is given here.
constexpr net::FetchLimits kNoLimit{INT64_MAX};

// Receives the transfers' progress itself and records every call.
class HttpTest : public ::testing::Test, public net::ProgressReceiver {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testserver::BaseUrl().empty()) << "run under tools/wine/with-test-server";
    testserver::Reset();
  }

  bool OnProgress(int32_t total, int32_t received, uint32_t startTick, int32_t) override {
    calls.push_back({total, received, startTick});
    return !stopOnFirstCall;
  }

  // The callback sequence of a transfer whose pieces the network may have cut smaller
  // than a chunk: rising counts up to the body size, one total and one start tick.
  void ExpectProgressSequence(int32_t total, int32_t size) {
    ASSERT_FALSE(calls.empty());
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(calls[i].total, total);
      EXPECT_EQ(calls[i].startTick, calls[0].startTick);
      const int32_t before = i ? calls[i - 1].received : 0;
      EXPECT_GT(calls[i].received, before);
      EXPECT_LE(calls[i].received - before, 16184);
    }
    EXPECT_EQ(calls.back().received, size);
  }

  // Every download leaves at most the target itself beside the target.
  void ExpectOnlyTarget(bool targetExists) {
    // The whole folder listing is compared, so a partial or temporary file left beside the target
    // fails the test too.
    const std::vector<std::string> expected =
        targetExists ? std::vector<std::string>{"target.bin"} : std::vector<std::string>{};
    EXPECT_EQ(folder.Names(), expected);
  }

  std::wstring Target() { return folder.Wide("target.bin"); }
  std::string TargetBytes() {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(Target(), bytes));
    return bytes;
  }

  std::vector<Call> calls;
  bool stopOnFirstCall = false;
  TempFolder folder;
};

TEST_F(HttpTest, UnresolvableHostGivesZeroWithoutCallback) {
  std::string sink;
  EXPECT_EQ(net::HttpGet("http://no-such-host.invalid/x", sink, kNoLimit, this), 0);
  EXPECT_TRUE(sink.empty());
  EXPECT_EQ(net::HttpDownload("http://no-such-host.invalid/x", Target(), kNoLimit, this), 0);
  EXPECT_TRUE(calls.empty());
  ExpectOnlyTarget(false);
}

// The two calls treat an error page differently: HttpGet puts its body into the sink, while
// HttpDownload returns the status and keeps the page out of the target.
TEST_F(HttpTest, ErrorStatusIsReturnedWithItsBodyAndLeavesTheTargetAlone) {
  const std::string page = "<html><body>not here</body></html>";
  testserver::Route("/missing", R"("status": 404, "body": )" + testserver::JsonText(page));
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/missing"), sink, kNoLimit), 404);
  EXPECT_EQ(sink, page);

  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  EXPECT_EQ(net::HttpDownload(testserver::Url("/missing"), Target(), kNoLimit), 404);
  EXPECT_EQ(TargetBytes(), kOldTarget);
  ExpectOnlyTarget(true);
}

TEST_F(HttpTest, BodyWithLengthReportsProgressAndReplacesTheTarget) {
  testserver::Route("/body", R"("size": 40000)");
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/body"), sink, kNoLimit, this), 200);
  EXPECT_EQ(sink, testserver::PatternBody(40000));
  ExpectProgressSequence(40000, 40000);
  ASSERT_EQ(calls.size(), 3u) << "each read fills a whole chunk, whatever pieces the network delivers";
  EXPECT_EQ(calls[0].received, 16184);
  EXPECT_EQ(calls[1].received, 32368);

  calls.clear();
  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  EXPECT_EQ(net::HttpDownload(testserver::Url("/body"), Target(), kNoLimit, this), 200);
  EXPECT_EQ(TargetBytes(), testserver::PatternBody(40000));
  ExpectProgressSequence(40000, 40000);
  ExpectOnlyTarget(true);
}

TEST_F(HttpTest, StartTickIsTakenWhenTheUrlIsOpened) {
  testserver::Route("/slow", R"("size": 20000, "throttle": 40000)");
  const DWORD before = GetTickCount();
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/slow"), sink, kNoLimit, this), 200);
  ASSERT_FALSE(calls.empty());
  EXPECT_GE(calls[0].startTick, before);
  EXPECT_LE(calls[0].startTick, GetTickCount());
}

TEST_F(HttpTest, BodyWithoutLengthReportsTotalZero) {
  testserver::Route("/unsized", R"("size": 30000, "content_length": "omit")");
  EXPECT_EQ(net::HttpDownload(testserver::Url("/unsized"), Target(), kNoLimit, this), 200);
  EXPECT_EQ(TargetBytes(), testserver::PatternBody(30000));
  ExpectProgressSequence(0, 30000);
}

TEST_F(HttpTest, EmptyBodyCallsNothingAndLeavesAnEmptyFile) {
  testserver::Route("/empty", R"("body": "")");
  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  EXPECT_EQ(net::HttpDownload(testserver::Url("/empty"), Target(), kNoLimit, this), 200);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(TargetBytes(), "");
  ExpectOnlyTarget(true);
}

TEST_F(HttpTest, StopOnFirstCallbackEndsTheTransfer) {
  testserver::Route("/body", R"("size": 40000)");
  stopOnFirstCall = true;
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/body"), sink, kNoLimit, this), 200) << "a stopped transfer keeps its status";
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(sink, testserver::PatternBody(calls[0].received));

  calls.clear();
  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  EXPECT_EQ(net::HttpDownload(testserver::Url("/body"), Target(), kNoLimit, this), 0)
      << "a stopped download delivers no file";
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(TargetBytes(), kOldTarget);
  ExpectOnlyTarget(true);
}

TEST_F(HttpTest, BodyShorterThanItsLengthFailsAndLeavesTheTargetAlone) {
  testserver::Route("/short", R"("size": 20000, "content_length": 40000)");
  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  EXPECT_EQ(net::HttpDownload(testserver::Url("/short"), Target(), kNoLimit, this), 0);
  EXPECT_EQ(TargetBytes(), kOldTarget);
  ExpectOnlyTarget(true);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().total, 40000);
}

TEST_F(HttpTest, ServerThatNeverAnswersIsGivenUpAndTheTargetLeftAlone) {
  testserver::Route("/silent", R"("hang": true)");
  ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
  const DWORD started = ::GetTickCount();
  EXPECT_EQ(net::HttpDownload(testserver::Url("/silent"), Target(), kNoLimit, this), 0);
  EXPECT_LT(::GetTickCount() - started, 120000u) << "the wait had no limit";
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(TargetBytes(), kOldTarget);
  ExpectOnlyTarget(true);
  testserver::Reset();
}

// The same kinds of failure as above, but with no earlier file: neither a cut body nor an error
// status may bring a target into being.
TEST_F(HttpTest, FailedDownloadCreatesNoTarget) {
  testserver::Route("/short", R"("size": 20000, "content_length": 40000)");
  EXPECT_EQ(net::HttpDownload(testserver::Url("/short"), Target(), kNoLimit), 0);
  testserver::Route("/gone", R"("status": 500, "body": "oops")");
  EXPECT_EQ(net::HttpDownload(testserver::Url("/gone"), Target(), kNoLimit), 500);
  ExpectOnlyTarget(false);
}

TEST_F(HttpTest, HeaderLinesReceiveTheHeadStatusLineFirst) {
  testserver::Route("/head", R"("body": "x", "headers": {"X-Probe": "yes"})");
  // The stale entry shows that the list is replaced, unlike the body sink, which is appended to:
  // the status line must come out at index 0.
  std::vector<std::string> lines = {"stale"};
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/head"), sink, kNoLimit, nullptr, &lines), 200);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "HTTP/1.1 200 OK");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X-Probe: yes"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Length: 1"), lines.end());
}

// A caller that reuses a sink has to clear it first, as the redirect test does between its
// requests.
TEST_F(HttpTest, SinkKeepsAppending) {
  testserver::Route("/a", R"("body": "second")");
  std::string sink = "first ";
  EXPECT_EQ(net::HttpGet(testserver::Url("/a"), sink, kNoLimit), 200);
  EXPECT_EQ(sink, "first second");
}

// The escaped blank must reach the server as %20, neither decoded nor escaped again to %2520. One
// logged request also rules out a probe beforehand or a silent retry.
TEST_F(HttpTest, EachCallIsOneGetOfTheUrl) {
  testserver::Route("/pdrop2/a%20b.dat", R"("body": "x")");
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/pdrop2/a%20b.dat"), sink, kNoLimit), 200);
  const auto requests = testserver::Requests("/pdrop2/a%20b.dat");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/pdrop2/a%20b.dat");
}

// A configured address is a GBK text: its bytes reach the server as they are written,
// whatever code page the system reads ANSI texts in.
TEST_F(HttpTest, GbkBytesInTheAddressReachTheServerEscaped) {
  testserver::Route("/pdrop2/%B1%B3%BE%B0.png", R"("body": "picture")");
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/pdrop2/\xB1\xB3\xBE\xB0.png?v=\xC0\xBD"), sink, kNoLimit), 200);
  EXPECT_EQ(sink, "picture");
  const auto requests = testserver::Requests("/pdrop2/%B1%B3%BE%B0.png");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/pdrop2/%B1%B3%BE%B0.png?v=%C0%BD");
}

// The server changes its answer from 404 to 200 for the same address, so a cached first answer
// would show up as the wrong status or body.
TEST_F(HttpTest, SuccessiveRequestsAreNotAnsweredFromACache) {
  testserver::Route("/changing", R"("sequence": [{"status": 404, "body": "no"}, {"body": "yes"}])");
  std::string first, second;
  EXPECT_EQ(net::HttpGet(testserver::Url("/changing"), first, kNoLimit), 404);
  EXPECT_EQ(net::HttpGet(testserver::Url("/changing"), second, kNoLimit), 200);
  EXPECT_EQ(second, "yes");
}

TEST_F(HttpTest, OnlyWebAddressesAreFetched) {
  testserver::Route("/x", R"("body": "x")");
  const std::string port = testserver::BaseUrl().substr(testserver::BaseUrl().rfind(':'));
  const std::string urls[] = {"ftp://127.0.0.1" + port + "/x", "file:///C:/windows/win.ini",
                              "gopher://127.0.0.1" + port + "/x", "127.0.0.1" + port + "/x"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    std::string sink;
    EXPECT_EQ(net::HttpGet(url, sink, kNoLimit, this), 0);
    EXPECT_TRUE(sink.empty());
    EXPECT_EQ(net::HttpDownload(url, Target(), kNoLimit, this), 0);
  }
  EXPECT_TRUE(testserver::Requests().empty()) << "no request is made for another scheme";
  EXPECT_TRUE(calls.empty());
  ExpectOnlyTarget(false);
}

TEST_F(HttpTest, RedirectsAreFollowedToWebAddressesOnly) {
  testserver::Route("/moved", R"("status": 302, "body": "elsewhere", "headers": {"Location": "/there?x=1"})");
  testserver::Route("/there", R"("body": "arrived")");
  std::string sink;
  EXPECT_EQ(net::HttpGet(testserver::Url("/moved"), sink, kNoLimit, this), 200);
  EXPECT_EQ(sink, "arrived") << "only the last answer's body is read";
  EXPECT_EQ(calls.back().total, 7);
  EXPECT_EQ(net::HttpDownload(testserver::Url("/moved"), Target(), kNoLimit), 200);
  EXPECT_EQ(TargetBytes(), "arrived");
  ASSERT_EQ(testserver::Requests("/there").size(), 2u);
  EXPECT_EQ(testserver::Requests("/there")[0].target, "/there?x=1");

  const std::string port = testserver::BaseUrl().substr(testserver::BaseUrl().rfind(':'));
  testserver::Route("/to-ftp", R"("status": 301, "headers": {"Location": "ftp://127.0.0.1)" + port + R"(/there"})");
  testserver::Route("/loop", R"("status": 307, "headers": {"Location": "/loop"})");
  for (const char* path : {"/to-ftp", "/loop"}) {
    SCOPED_TRACE(path);
    sink.clear();
    EXPECT_EQ(net::HttpGet(testserver::Url(path), sink, kNoLimit), 0);
    EXPECT_TRUE(sink.empty());
  }
  EXPECT_EQ(testserver::Requests("/loop").size(), 11u) << "the first request and ten redirects";

  // A redirect that names no place is an answer like any other.
  testserver::Route("/nowhere", R"("status": 302, "body": "stay")");
  sink.clear();
  EXPECT_EQ(net::HttpGet(testserver::Url("/nowhere"), sink, kNoLimit), 302);
  EXPECT_EQ(sink, "stay");
}

TEST_F(HttpTest, BodyPastTheLimitFailsAndLeavesTheTargetAlone) {
  // A server announcing 100 bytes and sending on has, by HTTP, a 100-byte body; whether
  // WinInet stops there or passes on what came in along with the head depends on how the
  // bytes arrive. Either way nothing past the limit may be held or written.
  const struct {
    const char* what;
    const char* answer;
    size_t announcedBodyThatMayBeTaken;  // 0: the transfer must fail
  } cases[] = {
      {"announced", R"("size": 40000)", 0},
      {"not announced", R"("size": 40000, "content_length": "omit")", 0},
      {"endless", R"("endless": true)", 0},
      {"announced short of the truth", R"("endless": true, "content_length": 100)", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testserver::Route("/big", c.answer);
    const std::string announced = testserver::PatternBody(c.announcedBodyThatMayBeTaken);
    std::string sink;
    // The braces set the byte limit to 20000 and leave out the time budget.
    const int32_t got = net::HttpGet(testserver::Url("/big"), sink, {20000});
    if (c.announcedBodyThatMayBeTaken && got == 200) {
      EXPECT_EQ(sink, announced);
    } else {
      EXPECT_EQ(got, 0);
      // A failed HttpGet may leave part of the body in the sink, for example a first chunk of
      // 16184 bytes, but no more than the limit. The result of 0 tells the caller not to use it.
      EXPECT_LE(sink.size(), 20000u);
    }
    // Written anew in each round, because the last case may succeed and replace the file with the
    // 100 announced bytes.
    ASSERT_TRUE(WriteWholeFile(Target(), kOldTarget));
    const int32_t downloaded = net::HttpDownload(testserver::Url("/big"), Target(), {20000});
    if (c.announcedBodyThatMayBeTaken && downloaded == 200) {
      EXPECT_EQ(TargetBytes(), announced);
    } else {
      EXPECT_EQ(downloaded, 0);
      EXPECT_EQ(TargetBytes(), kOldTarget);
    }
    ExpectOnlyTarget(true);
  }
  testserver::Reset();
}

// Both transfers get a pointer to the same budget, so the time spent on the first is missing for
// the second. The hanging one uses up the 3000 ms, and the next is refused before the server is
// contacted, although its route would answer at once.
TEST_F(HttpTest, SharedTimeBudgetEndsAHangingTransferAndThenAllowsNoMore) {
  testserver::Route("/silent", R"("hang": true)");
  testserver::Route("/quick", R"("body": "x")");
  net::TimeBudget budget(3000);
  std::string sink;
  const ULONGLONG started = ::GetTickCount64();
  EXPECT_EQ(net::HttpGet(testserver::Url("/silent"), sink, {INT64_MAX, &budget}), 0);
  EXPECT_LT(::GetTickCount64() - started, 25000u) << "not given up by the budget";
  EXPECT_TRUE(budget.exhausted());
  EXPECT_EQ(net::HttpGet(testserver::Url("/quick"), sink, {INT64_MAX, &budget}), 0);
  EXPECT_TRUE(testserver::Requests("/quick").empty()) << "no time left, no request";
  testserver::Reset();
}

TEST_F(HttpTest, RefusedConnectionGivesZero) {
  // Port 1 on the loopback interface: nothing listens there.
  std::string sink;
  EXPECT_EQ(net::HttpGet("http://127.0.0.1:1/x", sink, kNoLimit, this), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
