/*
 * Carries out a GET with libcurl and applies the program's own limits to it. CurlTransfer runs one
 * request per redirect on a single handle and decides after each whether to follow, fail or return
 * the answer. While a request runs, libcurl's callbacks feed the body to the sink and note in a
 * shared StallWatch when something last arrived. The callbacks can only stop a transfer; the flags
 * they leave tell CurlTransfer why it stopped. HttpFetch is this transfer with a string as the
 * sink.
 */
#include "check/fetch_posix.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

#include "net/redirect_rule.h"
#include "net/transfer_watch.h"

namespace check {
namespace {

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The program's rules for a transfer that stops moving, over the whole transfer: one
// progress window across redirects, in which only the final body counts (the program's
// client follows redirects inside one request), and no single wait on the network longer
// than the program lets one last.
struct StallWatch {
  // Lets the progress callback ask for the status of the response under way.
  CURL* handle;
  net::TransferWatch watch;
  uint64_t lastByteMs;  // the last time anything arrived, or the current request began
  bool stalled = false;
  bool waitedTooLong = false;
};

struct Receiver {
  BodySink& sink;
  uint64_t maxBytes;
  StallWatch& stall;
  // Both flags end the transfer with the same libcurl write error; they tell a body past the limit
  // from a sink that refused its bytes.
  bool tooLarge = false;
  bool failed = false;
};

// Headers count as arrival for the single-wait limit, though not as body progress. Any other
// return value would make libcurl abort.
size_t NoteHeader(char*, size_t size, size_t count, void* target) {
  static_cast<StallWatch*>(target)->lastByteMs = NowMs();
  return size * count;
}

// Keeps at most maxBytes; returning less than offered makes libcurl stop.
size_t KeepWithinLimit(char* data, size_t size, size_t count, void* target) {
  auto& receiver = *static_cast<Receiver*>(target);
  const size_t offered = size * count;
  receiver.stall.lastByteMs = NowMs();
  // Needs a sink that never holds more than maxBytes, or the subtraction wraps. With a limit of
  // 100 and 90 kept, a chunk of 30 adds 10, sets tooLarge and stops the transfer; a body of
  // exactly 100 passes.
  const uint64_t room = receiver.maxBytes - receiver.sink.Kept();
  const size_t kept = offered < room ? offered : static_cast<size_t>(room);
  if (!receiver.sink.Append(data, kept)) {
    receiver.failed = true;
    return 0;
  }
  if (kept < offered) receiver.tooLarge = true;
  return kept == offered ? offered : 0;
}

// libcurl calls this also while nothing arrives, which is how silence gets noticed; a nonzero
// return aborts the transfer.
int GiveUpWhenStalled(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& stall = *static_cast<StallWatch*>(target);
  long status = 0;
  curl_easy_getinfo(stall.handle, CURLINFO_RESPONSE_CODE, &status);
  const uint64_t now = NowMs();
  // The body of a redirect answer counts as no progress, so a chain of redirects cannot keep the
  // window alive.
  const int64_t bodyBytes = net::IsRedirectStatus(status) ? 0 : static_cast<int64_t>(received);
  if (stall.watch.ShouldGiveUp(now, bodyBytes)) stall.stalled = true;
  if (now - stall.lastByteMs >= net::kNetworkWaitLimitMs) stall.waitedTooLong = true;
  return stall.stalled || stall.waitedTooLong ? 1 : 0;
}

}  // namespace

FetchResult CurlTransfer(const std::string& address, BodySink& sink, uint64_t maxBytes, uint64_t deadlineMs,
                         bool& tooLarge) {
  FetchResult result;
  tooLarge = false;
  const uint64_t started = NowMs();
  const std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) {
    result.failure = "the HTTP client could not start";
    return result;
  }
  CURL* handle = curl.get();
  // Created once, outside the loop, so that the progress window runs on across redirects.
  StallWatch stall{handle, net::TransferWatch(started, 0), started};
  Receiver receiver{sink, maxBytes, stall};
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, as the program does
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepWithinLimit);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, NoteHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &stall);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, GiveUpWhenStalled);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stall);
  // Progress reports are off by default; without this GiveUpWhenStalled would never be called.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  std::string current = address;
  CURLcode code = CURLE_OK;
  long status = 0;
  for (int redirects = 0;; ++redirects) {
    sink.Clear();
    const uint64_t now = NowMs();
    // All redirects share one deadline: with 60000 ms and 45000 used, the next request gets 15000.
    // Once the time is used up it gets 1, because libcurl takes 0 as no timeout.
    const uint64_t leftMs = deadlineMs == 0 ? 0 : (started + deadlineMs > now ? started + deadlineMs - now : 1);
    curl_easy_setopt(handle, CURLOPT_URL, current.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(leftMs));
    const uint64_t waitMs = leftMs && leftMs < net::kNetworkWaitLimitMs ? leftMs : net::kNetworkWaitLimitMs;
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(waitMs));
    // Each request starts its own single wait, while the progress window is left running.
    stall.lastByteMs = now;
    code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    // A redirect status without a target also ends the loop and is returned like an ordinary
    // answer.
    if (code != CURLE_OK || !net::IsRedirectStatus(status) || location == nullptr) break;
    // Copied because the handle owns the text at location, and the next request may replace it.
    const std::string next = location;
    if (const char* refusal = RedirectRefusal(current, next, redirects)) {
      sink.Clear();
      result.failure = std::string(refusal) + " (to " + next + ")";
      result.elapsedMs = NowMs() - started;
      return result;
    }
    current = next;
  }
  result.elapsedMs = NowMs() - started;
  // Must come before the general failure branch, which would clear the part of the body that is to
  // be kept.
  if (stall.waitedTooLong && status != 0 && !net::IsRedirectStatus(status)) {
    result.status = static_cast<int32_t>(status);
    result.cutShort = true;
    result.failure = WaitedTooLongFailure();
    return result;
  }
  // A body stopped at the limit keeps its status: it is too large, not missing.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && receiver.tooLarge)) {
    // From here the status stays 0 and the partial body is dropped, so the caller sees no answer,
    // only the reason.
    sink.Clear();
    result.stalled = stall.stalled;
    // One callback can set both flags; the stall is then the reason given.
    result.failure = stall.stalled         ? StalledFailure()
                     : stall.waitedTooLong ? WaitedTooLongFailure()
                     : receiver.failed     ? "the body could not be kept"
                                           : curl_easy_strerror(code);
    return result;
  }
  tooLarge = receiver.tooLarge;
  result.status = static_cast<int32_t>(status);
  return result;
}

namespace {

// Writes straight into the caller's string, which must outlive the sink.
class StringSink final : public BodySink {
 public:
  explicit StringSink(std::string& body) : body_(body) {}
  bool Append(const char* data, size_t size) override {
    body_.append(data, size);
    return true;
  }
  void Clear() override { body_.clear(); }
  uint64_t Kept() const override { return body_.size(); }

 private:
  std::string& body_;
};

}  // namespace

FetchResult HttpFetch(const std::string& address) {
  std::string body;
  StringSink sink(body);
  bool tooLarge = false;
  // A body past kMaxFetchBytes ends there with its status, which shows it is too large.
  FetchResult result = CurlTransfer(address, sink, kMaxFetchBytes, kFetchDeadlineMs, tooLarge);
  result.body = std::move(body);
  return result;
}

}  // namespace check
