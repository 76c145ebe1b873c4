#include "net/http_win.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "net/redirect_rule.h"
#include "net/resume.h"
#include "net/transfer_watchdog_win.h"
#include "net/url_escape.h"
#include "net/wininet_api_win.h"
#include "platform/busy_file_win.h"
#include "platform/unique_handle_win.h"

namespace net {
namespace {

// The local cache is a folder the user can write: nothing is taken from it or put in it.
// Freshness beyond that is the server's to set with its own response headers. No cookies:
// the addresses come from the server. Logging on stays allowed, as offices and internet
// cafés put proxies that ask for it between the player and the server.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;

// No single wait outlasts the transfer's time limit either: not every internet stack ends
// a wait when the watchdog closes the request under it.
void LimitWaits(HINTERNET handle, uint64_t timeLimitMs) {
  // The watchdog bounds the transfer as a whole.
  DWORD limit =
      static_cast<DWORD>(timeLimitMs && timeLimitMs < kNetworkWaitLimitMs ? timeLimitMs : kNetworkWaitLimitMs);
  for (DWORD option :
       {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    WinInet().setOption(handle, option, &limit, sizeof(limit));
  }
}

// The parts of an http or https address that a request needs.
struct WebAddress {
  std::string host;
  INTERNET_PORT port = 0;
  std::string path;  // with its query, as written; the fragment stays with the client
  bool secure = false;
};

bool CrackWebAddress(const std::string& url, WebAddress& address) {
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = parts.dwUrlPathLength = 1;  // pointers into `url`
  if (!WinInet().crackUrl(url.c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.path = parts.dwUrlPathLength ? std::string(parts.lpszUrlPath) : std::string("/");
  address.path = address.path.substr(0, address.path.find('#'));
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

// WinInet would follow a redirect from https to plain http, so redirects are followed here
// instead, by the rule of net/redirect_rule.h.
constexpr DWORD kOwnRedirectFlags = INTERNET_FLAG_NO_AUTO_REDIRECT;

// WinInet answers a web server's request for a logon (an intranet name a redirect led to)
// with our own identity, elevated; this option stops that and leaves a proxy's request
// for one (407) answered as before. Our headers do not name it yet.
constexpr DWORD kSuppressServerAuthOption = 104;  // INTERNET_OPTION_SUPPRESS_SERVER_AUTH

// Sends the GET for `address` on `connection` and hands the request to the watchdog,
// which may close it from now on. False when no response arrived.
bool SendRequest(HINTERNET connection, const WebAddress& address, const std::string& headers, uint64_t timeLimitMs,
                 TransferWatchdog& watchdog) {
  const WinInetApi& api = WinInet();
  HINTERNET request =
      api.openRequest(connection, "GET", address.path.c_str(), nullptr, nullptr, nullptr,
                      kRequestFlags | kOwnRedirectFlags | (address.secure ? INTERNET_FLAG_SECURE : 0), 0);
  if (!request) return false;
  // Systems that do not know the option have no way to stop it short of refusing every
  // proxy that wants a logon: the request goes on there.
  api.setOption(request, kSuppressServerAuthOption, nullptr, 0);
  LimitWaits(request, timeLimitMs);
  watchdog.Adopt(request);
  return !watchdog.gaveUp() &&
         api.sendRequest(request, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                         nullptr, 0) &&
         !watchdog.gaveUp();
}

// A head field of the watchdog's request as text: the first call only learns the size;
// any error but "buffer too small" (the field is missing, the handle is not HTTP) gives
// the empty text. A request the watchdog closed is never used again: its handle may
// already name something else.
std::string QueryText(const TransferWatchdog& watchdog, DWORD field) {
  const HINTERNET request = watchdog.request();
  DWORD length = 0;
  if (watchdog.gaveUp() || WinInet().queryInfo(request, field, nullptr, &length, nullptr)) return std::string();
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) return std::string();
  std::string text(length + 1, '\0');
  if (watchdog.gaveUp() || !WinInet().queryInfo(request, field, &text[0], &length, nullptr)) return std::string();
  text.resize(text.find('\0'));
  return text;
}

bool IsRedirect(const TransferWatchdog& watchdog) {
  int64_t status = 0;
  return ParseDecimal(QueryText(watchdog, HTTP_QUERY_STATUS_CODE), status) && IsRedirectStatus(status);
}

Scheme SchemeOf(const WebAddress& address) { return address.secure ? Scheme::kHttps : Scheme::kHttp; }

// Where the redirect number `redirects` to `location` sends the request next, resolved
// against `url`. False for a place the program may not go (JudgeRedirect).
bool RedirectTarget(const std::string& location, int redirects, std::string& url, WebAddress& address) {
  std::string combined(INTERNET_MAX_URL_LENGTH + 1, '\0');
  DWORD length = static_cast<DWORD>(combined.size());
  if (!WinInet().combineUrl(url.c_str(), location.c_str(), &combined[0], &length, ICU_NO_ENCODE)) return false;
  combined.resize(length);
  WebAddress next;
  const Scheme to = CrackWebAddress(combined, next) ? SchemeOf(next) : Scheme::kOther;
  if (JudgeRedirect(SchemeOf(address), to, redirects) != RedirectRefusal::kNone) return false;
  url = std::move(combined);
  address = std::move(next);
  return true;
}

// Sends the GET for `url` with the extra `headers` and follows its redirects. On success
// the watchdog holds the final answer's request and `connection` the connection it was
// sent on.
bool OpenResponse(HINTERNET internet, std::string url, WebAddress address, const std::string& headers,
                  uint64_t timeLimitMs, TransferWatchdog& watchdog, InternetHandle& connection) {
  const WinInetApi& api = WinInet();
  for (int redirects = 0;; ++redirects) {
    watchdog.CloseRequest();  // before the connection it was sent on
    connection.reset(
        api.connect(internet, address.host.c_str(), address.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection || !SendRequest(connection.get(), address, headers, timeLimitMs, watchdog)) return false;
    if (!watchdog.request()) return false;
    if (!IsRedirect(watchdog)) return true;
    // A redirect without a place to go is an answer like any other.
    const std::string location = EscapeNonAsciiBytes(QueryText(watchdog, HTTP_QUERY_LOCATION));
    if (location.empty()) return true;
    if (!RedirectTarget(location, redirects, url, address)) return false;
  }
}

class WinInetConnection final : public Connection {
 public:
  WinInetConnection(HINTERNET request, TransferWatchdog& watchdog) : request_(request), watchdog_(watchdog) {}

  std::string StatusText() override { return QueryText(watchdog_, HTTP_QUERY_STATUS_CODE); }
  std::string ContentLengthText() override { return QueryText(watchdog_, HTTP_QUERY_CONTENT_LENGTH); }
  std::string RawHeaders() override { return QueryText(watchdog_, HTTP_QUERY_RAW_HEADERS_CRLF); }

  // Fills the buffer from what has arrived, piece by piece, so that the watchdog sees
  // every byte as it comes rather than once a whole chunk is in.
  size_t Read(char* buffer, size_t capacity) override {
    size_t filled = 0;
    // A request the watchdog closed is never used again: its handle may already name
    // something else.
    while (filled < capacity && !failed_ && !watchdog_.gaveUp()) {
      DWORD available = 0;
      if (!WinInet().queryDataAvailable(request_, &available, 0, 0)) {
        failed_ = true;
        break;
      }
      if (available == 0) break;  // the body has ended
      DWORD count = 0;
      const DWORD wanted = static_cast<DWORD>(std::min<size_t>(available, capacity - filled));
      if (watchdog_.gaveUp()) break;
      if (!WinInet().readFile(request_, buffer + filled, wanted, &count)) failed_ = true;
      if (count == 0) break;
      filled += count;
      watchdog_.CountReceived(count);
    }
    return filled;
  }
  bool ReadFailed() const override { return failed_ || watchdog_.gaveUp(); }

 private:
  HINTERNET request_;
  TransferWatchdog& watchdog_;
  bool failed_ = false;
};

// The high-resolution clock, so that a schedule of 10 ms steps is kept precisely.
class PerformanceClock final : public PaceClock {
 public:
  PerformanceClock() { ::QueryPerformanceFrequency(&frequency_); }
  double NowMs() override {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency_.QuadPart);
  }
  // Rounded up to whole milliseconds; the pauses asked for are positive and short.
  void SleepMs(double milliseconds) override {
    const auto whole = static_cast<DWORD>(milliseconds);
    ::Sleep(whole < milliseconds ? whole + 1 : whole);
  }

 private:
  LARGE_INTEGER frequency_;
};

// What a transfer sends besides the GET and what it does with the answer's head.
struct RequestExtras {
  std::string headers;       // extra header lines, each ended by CR LF
  HeadGate* gate = nullptr;  // decides on the body once the head is in
};

// Opens `url` and runs the transfer into `sink`. A transfer that was not allowed to
// start (not http or https, no time left) or that the watchdog gave up has status 0.
TransferResult Transfer(const std::string& url, ByteSink& sink, const FetchLimits& limits, ProgressReceiver* progress,
                        std::vector<std::string>* headerLines, const RequestExtras& extras = {}) {
  const WinInetApi& api = WinInet();
  const std::string ascii = EscapeNonAsciiBytes(url);
  WebAddress address;
  if (!api.complete() || !CrackWebAddress(ascii, address)) return TransferResult();
  if (limits.budget && limits.budget->exhausted()) return TransferResult();

  const ULONGLONG started = ::GetTickCount64();
  TransferResult result;
  {
    InternetHandle internet(api.open("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    InternetHandle connection;
    // Declared last: it closes the request before its connection and session close.
    const uint64_t timeLimitMs = limits.budget ? limits.budget->remainingMs() : 0;
    TransferWatchdog watchdog(timeLimitMs);
    if (internet && OpenResponse(internet.get(), ascii, address, extras.headers, timeLimitMs, watchdog, connection)) {
      const uint32_t startTick = ::GetTickCount();
      WinInetConnection response(watchdog.request(), watchdog);
      PerformanceClock clock;
      result =
          RunTransfer(response, startTick, sink, {headerLines, progress, limits.maxBodyBytes, &clock, extras.gate});
    }
    if (watchdog.gaveUp()) result.status = 0;
  }
  if (limits.budget) limits.budget->Charge(::GetTickCount64() - started);
  return result;
}

// The folder part of `path` (up to its last separator), or "." for a bare file name.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// The status a caller that needs the whole body may use: a body that did not arrive
// whole is no answer at all.
int32_t WholeBodyStatus(const TransferResult& result) {
  if (result.tooLarge || (result.status == 200 && !result.Complete())) return 0;
  return result.status;
}

// Writes an admitted body into the partial file at the offset the resume point gives:
// from its start for a whole body, after the held bytes for their rest.
class PartialFileSink final : public ByteSink, public HeadGate {
 public:
  PartialFileSink(HANDLE file, ResumePoint& point) : file_(file), point_(point) {}

  int64_t Admit(int32_t status, int64_t announced, const std::string& head) override {
    const int64_t offset = point_.Admit(status, announced, head);
    if (offset == ResumePoint::kRefused) return offset;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    // Whatever lay past the offset belongs to no answer any more.
    admitted_ = ::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file_);
    if (admitted_) return offset;
    point_.Forget();
    return ResumePoint::kRefused;
  }
  // The body went into the file: a 200, or the 206 that continues the held bytes.
  bool admitted() const { return admitted_; }
  bool Append(const char* data, size_t size) override {
    DWORD written = 0;
    return ::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  }

 private:
  HANDLE file_;
  ResumePoint& point_;
  bool admitted_ = false;
};

}  // namespace

int32_t HttpGet(const std::string& url, std::string& sink, const FetchLimits& limits, ProgressReceiver* progress,
                std::vector<std::string>* headerLines) {
  StringSink memory(sink);
  const TransferResult result = Transfer(url, memory, limits, progress, headerLines);
  return result.tooLarge ? 0 : result.status;
}

int32_t HttpGetWhole(const std::string& url, std::string& body, const FetchLimits& limits) {
  std::string received;
  StringSink memory(received);
  const int32_t status = WholeBodyStatus(Transfer(url, memory, limits, nullptr, nullptr));
  if (status == 200) body = std::move(received);
  return status;
}

int32_t HttpDownload(const std::string& url, const std::wstring& path, const FetchLimits& limits,
                     ProgressReceiver* progress, bool* tooLarge) {
  return ResumableDownload(url, path).Fetch(limits, progress, tooLarge);
}

ResumableDownload::ResumableDownload(std::string url, std::wstring path)
    : url_(std::move(url)), path_(std::move(path)) {}

ResumableDownload::~ResumableDownload() { Discard(); }

void ResumableDownload::Discard() {
  if (!partial_.empty()) ::DeleteFileW(partial_.c_str());
  partial_.clear();
  point_.Forget();
}

// The body streams into a partial file beside the target, which replaces the target only
// once it holds the whole body of a 200 answer, possibly continued by 206 answers.
int32_t ResumableDownload::Fetch(const FetchLimits& limits, ProgressReceiver* progress, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  fileProblem_.clear();
  if (partial_.empty()) {
    wchar_t name[MAX_PATH];
    if (!::GetTempFileNameW(FolderOf(path_).c_str(), L"pdl", 0, name)) return 0;
    partial_ = name;
  }
  TransferResult result;
  bool admitted = false;
  {
    platform::FileHandle file(::CreateFileW(partial_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      Discard();
      return 0;
    }
    PartialFileSink sink(file.get(), point_);
    result = Transfer(url_, sink, limits, progress, nullptr, {point_.Request(), &sink});
    admitted = sink.admitted();
  }
  // Only an admitted body touched the file; any other answer has only its status to give.
  if (!admitted) return result.status == 200 || result.status == 206 ? 0 : result.status;
  if (result.tooLarge) {
    if (tooLarge) *tooLarge = true;
    Discard();
    return 0;
  }
  // A transfer the watchdog gave up has status 0, but what it kept may still be continued.
  const bool whole = result.status != 0 && point_.Whole(result.received, result.Complete());
  point_.Ended(result.sinkFailed ? 0 : result.received, whole);
  if (!whole) return 0;
  if (!platform::RetryWhileBusy(
          [this] { return ::MoveFileExW(partial_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; })) {
    fileProblem_ = "cannot put the downloaded file in place, " + platform::DescribeFileError(::GetLastError());
    Discard();
    return 0;
  }
  partial_.clear();
  return 200;
}

}  // namespace net
