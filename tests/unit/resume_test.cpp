#include "net/resume.h"

#include <gtest/gtest.h>

namespace {

constexpr char kStrongHead[] =
    "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nETag: \"v1\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n\r\n";

std::string PartialHead(const std::string& contentRange) {
  return "HTTP/1.1 206 Partial Content\r\nContent-Range: " + contentRange + "\r\n\r\n";
}

// A first transfer of a 1,000-byte file cut after 600 bytes.
net::ResumePoint CutAt600(const std::string& head = kStrongHead) {
  net::ResumePoint point;
  // A new point holds nothing, so the first request carries no range headers. EXPECT is used
  // because the ASSERT macros cannot be used in a function that returns a value.
  EXPECT_EQ(point.Request(), "");
  EXPECT_EQ(point.Admit(200, 1000, head), 0);
  point.Ended(600, false);
  return point;
}

}  // namespace

TEST(Resume, HeaderValueFindsAFieldInAnyCase) {
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-range:  bytes 1-2/3 \r\nX: y\r\n\r\n";
  // Blanks around the value are trimmed as well.
  EXPECT_EQ(net::HeaderValue(head, "Content-Range"), "bytes 1-2/3");
  EXPECT_EQ(net::HeaderValue(head, "ETag"), "");
}

TEST(Resume, ValidatorIsTheStrongETagElseLastModified) {
  const struct {
    const char* head;
    const char* validator;
  } cases[] = {
      {kStrongHead, "\"v1\""},
      {"HTTP/1.1 200 OK\r\nETag: W/\"v1\"\r\nLast-Modified: Tue\r\n\r\n", ""},  // the date is no proof then
      {"HTTP/1.1 200 OK\r\nETag: \"v\x01\"\r\n\r\n", ""},                       // a control byte
      {"HTTP/1.1 200 OK\r\nETag: \"v\rX-Injected: 1\"\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nLast-Modified: Tue\x7f\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nETag: W/\"v1\"\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nETag: v1\r\n\r\n", ""},  // unquoted: not an ETag
      {"HTTP/1.1 200 OK\r\nLast-Modified: Tue\r\n\r\n", "Tue"},
      {"HTTP/1.1 200 OK\r\n\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::ResumeValidator(c.head), c.validator) << c.head;
}

TEST(Resume, ContentRangeIsParsedStrictly) {
  net::ContentRange range;
  ASSERT_TRUE(net::ParseContentRange("bytes 600-999/1000", range));
  EXPECT_EQ(range.first, 600);
  EXPECT_EQ(range.last, 999);
  EXPECT_EQ(range.total, 1000);
  // The range must be complete and consistent. The last byte counts from 0, so 1000 is already
  // outside a total of 1000, and a total or range given as * is refused.
  for (const char* bad : {"", "bytes 600-999/*", "bytes */1000", "items 600-999/1000", "bytes 600-1000/1000",
                          "bytes 700-600/1000", "bytes -1-999/1000", "bytes 600-999", "bytes 6x0-999/1000"}) {
    EXPECT_FALSE(net::ParseContentRange(bad, range)) << bad;
  }
}

// 600 of 1,000 bytes are held, so the fitting answer announces the remaining 400 and Admit returns
// 600 as the place to append them.
TEST(Resume, CutTransferAsksForTheRestAndAppendsTheFitting206) {
  net::ResumePoint point = CutAt600();
  EXPECT_EQ(point.held(), 600);
  EXPECT_EQ(point.Request(), "Range: bytes=600-\r\nIf-Range: \"v1\"\r\n");
  EXPECT_EQ(point.Admit(206, 400, PartialHead("bytes 600-999/1000")), 600);
  point.Ended(400, true);
  EXPECT_EQ(point.held(), 0) << "a whole file holds nothing for a next request";
  EXPECT_EQ(point.Request(), "");
}

// A 206 that announced no length and ended early is a cut, not the whole file.
TEST(Resume, TheRestIsWholeOnlyWhereItReachesTheFilesEnd) {
  net::ResumePoint point = CutAt600();
  point.Request();
  EXPECT_EQ(point.Admit(206, -1, PartialHead("bytes 600-999/1000")), 600);
  EXPECT_FALSE(point.Whole(300, true));
  EXPECT_TRUE(point.Whole(400, true));
  point.Ended(300, point.Whole(300, true));
  EXPECT_EQ(point.Request(), "Range: bytes=900-\r\nIf-Range: \"v1\"\r\n");
  // A whole body is whole as its transfer says.
  net::ResumePoint first;
  first.Request();
  EXPECT_EQ(first.Admit(200, -1, kStrongHead), 0);
  EXPECT_TRUE(first.Whole(10, true));
  EXPECT_FALSE(first.Whole(10, false));
}

TEST(Resume, SecondCutContinuesFromTheNewEnd) {
  net::ResumePoint point = CutAt600();
  point.Request();
  EXPECT_EQ(point.Admit(206, 400, PartialHead("bytes 600-999/1000")), 600);
  // Ended counts the bytes of this attempt alone: 600 + 100 = 700. The validator of the first
  // response still serves, as the 206 brought none.
  point.Ended(100, false);
  EXPECT_EQ(point.Request(), "Range: bytes=700-\r\nIf-Range: \"v1\"\r\n");
}

TEST(Resume, LastModifiedServesWhenThereIsNoETag) {
  net::ResumePoint point = CutAt600("HTTP/1.1 200 OK\r\nLast-Modified: Tue\r\n\r\n");
  EXPECT_EQ(point.Request(), "Range: bytes=600-\r\nIf-Range: Tue\r\n");
}

TEST(Resume, NothingIsKeptWithoutAValidatorOrALength) {
  for (const char* head : {"HTTP/1.1 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\nETag: W/\"w\"\r\n\r\n"}) {
    EXPECT_EQ(CutAt600(head).Request(), "") << head;
  }
  net::ResumePoint unknownLength;
  unknownLength.Request();
  // A length of -1 stands for a response that announced none. Without a total there is nothing to
  // check a later 206 against, so even a strong ETag does not help.
  unknownLength.Admit(200, -1, kStrongHead);
  unknownLength.Ended(600, false);
  EXPECT_EQ(unknownLength.Request(), "");
}

// A 200 in reply to a range request carries the whole file, here a changed one. The count
// restarts, giving 500 and not 1,100, and the new validator replaces the old.
TEST(Resume, A200StartsTheBodyOverWithItsOwnValidator) {
  net::ResumePoint point = CutAt600();
  point.Request();
  EXPECT_EQ(point.Admit(200, 2000, "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\n\r\n"), 0);
  point.Ended(500, false);
  EXPECT_EQ(point.Request(), "Range: bytes=500-\r\nIf-Range: \"v2\"\r\n");
}

// Each row breaks one condition. The first four announce a length that matches their own range,
// such as 999 - 601 + 1 = 399, so they fail on start, total or end and not on the length. Dropping
// the held bytes keeps the next attempt from asking for the same rest again.
TEST(Resume, A206ThatIsNotTheRestIsRefusedAndForgetsTheHeldBytes) {
  const struct {
    const char* what;
    const char* range;
    int64_t announced;
  } cases[] = {
      {"wrong start", "bytes 601-999/1000", 399},
      {"from the first byte", "bytes 0-999/1000", 1000},
      {"another total", "bytes 600-1099/1100", 500},
      {"not to the end", "bytes 600-899/1000", 300},
      {"length disagrees with the range", "bytes 600-999/1000", 500},
      {"no Content-Range", nullptr, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net::ResumePoint point = CutAt600();
    point.Request();
    const std::string head = c.range ? PartialHead(c.range) : "HTTP/1.1 206 Partial Content\r\n\r\n";
    EXPECT_EQ(point.Admit(206, c.announced, head), net::ResumePoint::kRefused);
    EXPECT_EQ(point.held(), 0);
    EXPECT_EQ(point.Request(), "") << "the next request starts from the first byte";
  }
}

TEST(Resume, Unasked206IsRefused) {
  net::ResumePoint point;
  point.Request();
  EXPECT_EQ(point.Admit(206, 400, PartialHead("bytes 600-999/1000")), net::ResumePoint::kRefused);
}

// A passing error says nothing about the file, so its 600 bytes stay usable. A 416 means the
// requested range itself does not fit, and keeping the bytes would repeat the same request.
TEST(Resume, OtherAnswersKeepTheHeldBytesExcept416) {
  for (int32_t status : {404, 500, 503, 0}) {
    net::ResumePoint point = CutAt600();
    point.Request();
    EXPECT_EQ(point.Admit(status, 10, "HTTP/1.1 x\r\n\r\n"), net::ResumePoint::kRefused) << status;
    EXPECT_EQ(point.held(), 600) << status;
  }
  net::ResumePoint point = CutAt600();
  point.Request();
  EXPECT_EQ(point.Admit(416, 0, "HTTP/1.1 416 Range Not Satisfiable\r\n\r\n"), net::ResumePoint::kRefused);
  EXPECT_EQ(point.held(), 0);
}
