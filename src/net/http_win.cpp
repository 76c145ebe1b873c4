#include "net/http_win.h"

#include <windows.h>
#include <wininet.h>

#include "platform/system_library_win.h"
#include "platform/unique_handle_win.h"

namespace net {
namespace {

// WinInet is not a KnownDLL, so it is loaded from System32 once and never imported.
struct WinInetApi {
  decltype(&::InternetOpenA) open = nullptr;
  decltype(&::InternetOpenUrlA) openUrl = nullptr;
  decltype(&::HttpQueryInfoA) queryInfo = nullptr;
  decltype(&::InternetReadFile) readFile = nullptr;
  decltype(&::InternetCloseHandle) closeHandle = nullptr;
  decltype(&::InternetSetOptionA) setOption = nullptr;
  decltype(&::InternetCrackUrlA) crackUrl = nullptr;
  decltype(&::InternetConnectA) connect = nullptr;
  decltype(&::HttpOpenRequestA) openRequest = nullptr;
  decltype(&::HttpSendRequestA) sendRequest = nullptr;

  bool complete() const {
    return open && openUrl && queryInfo && readFile && closeHandle && setOption && crackUrl && connect &&
           openRequest && sendRequest;
  }
};

const WinInetApi& WinInet() {
  static const platform::SystemLibrary library(L"wininet.dll");
  static const WinInetApi api = [] {
    WinInetApi a;
    a.open = library.Get<decltype(a.open)>("InternetOpenA");
    a.openUrl = library.Get<decltype(a.openUrl)>("InternetOpenUrlA");
    a.queryInfo = library.Get<decltype(a.queryInfo)>("HttpQueryInfoA");
    a.readFile = library.Get<decltype(a.readFile)>("InternetReadFile");
    a.closeHandle = library.Get<decltype(a.closeHandle)>("InternetCloseHandle");
    a.setOption = library.Get<decltype(a.setOption)>("InternetSetOptionA");
    a.crackUrl = library.Get<decltype(a.crackUrl)>("InternetCrackUrlA");
    a.connect = library.Get<decltype(a.connect)>("InternetConnectA");
    a.openRequest = library.Get<decltype(a.openRequest)>("HttpOpenRequestA");
    a.sendRequest = library.Get<decltype(a.sendRequest)>("HttpSendRequestA");
    return a;
  }();
  return api;
}

struct InternetTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { WinInet().closeHandle(h); }
};
using InternetHandle = platform::UniqueHandle<InternetTraits>;

// A server that accepts the connection and then says nothing must not hold the program
// for ever: every wait of a request is limited. Slow servers that keep sending are
// unaffected, as the limit is per wait, not per transfer.
constexpr DWORD kNetworkWaitLimitMs = 30000;

void LimitWaits(HINTERNET handle) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    DWORD limit = kNetworkWaitLimitMs;
    WinInet().setOption(handle, option, &limit, sizeof(limit));
  }
}

// An open URL: for http and https the connection and the GET request that opening the
// URL makes, spelled out so that the wait limits can be set on the request before it is
// sent (not every internet stack passes a session's limits on to the requests that
// opening a URL creates). Any other scheme is opened as it is.
struct OpenedUrl {
  InternetHandle connection;
  InternetHandle request;
};

OpenedUrl OpenUrlLimited(HINTERNET internet, const std::string& url) {
  const WinInetApi& api = WinInet();
  OpenedUrl opened;
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = parts.dwUrlPathLength = 1;  // pointers into `url`
  const bool web = api.crackUrl(url.c_str(), 0, 0, &parts) &&
                   (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS);
  if (!web) {
    opened.request.reset(api.openUrl(internet, url.c_str(), nullptr, 0, 0, 0));
    return opened;
  }
  const std::string host(parts.lpszHostName, parts.dwHostNameLength);
  // The path with its query, as written; the fragment stays with the client.
  std::string path = parts.dwUrlPathLength ? std::string(parts.lpszUrlPath) : std::string("/");
  path = path.substr(0, path.find('#'));
  opened.connection.reset(
      api.connect(internet, host.c_str(), parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!opened.connection) return opened;
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  InternetHandle request(
      api.openRequest(opened.connection.get(), "GET", path.c_str(), nullptr, nullptr, nullptr, secure, 0));
  if (!request) return opened;
  LimitWaits(request.get());
  if (api.sendRequest(request.get(), nullptr, 0, nullptr, 0)) opened.request = std::move(request);
  return opened;
}

class WinInetConnection final : public Connection {
 public:
  explicit WinInetConnection(HINTERNET request) : request_(request) {}

  std::string StatusText() override { return Query(HTTP_QUERY_STATUS_CODE); }
  std::string ContentLengthText() override { return Query(HTTP_QUERY_CONTENT_LENGTH); }
  std::string RawHeaders() override { return Query(HTTP_QUERY_RAW_HEADERS_CRLF); }

  size_t Read(char* buffer, size_t capacity) override {
    DWORD count = 0;
    const BOOL ok = WinInet().readFile(request_, buffer, static_cast<DWORD>(capacity), &count);
    if (!ok) failed_ = true;
    return ok ? count : 0;
  }
  bool ReadFailed() const override { return failed_; }

 private:
  // A head field as text: the first call only learns the size; any error but "buffer too
  // small" (the field is missing, the handle is not HTTP) gives the empty text.
  std::string Query(DWORD field) {
    DWORD length = 0;
    if (WinInet().queryInfo(request_, field, nullptr, &length, nullptr)) return std::string();
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) return std::string();
    std::string text(length + 1, '\0');
    if (!WinInet().queryInfo(request_, field, &text[0], &length, nullptr)) return std::string();
    text.resize(text.find('\0'));
    return text;
  }

  HINTERNET request_;
  bool failed_ = false;
};

void SleepMs(uint32_t ms) { ::Sleep(ms); }

// Opens `url` and runs the transfer into `sink`; status 0 when no response was obtained.
TransferResult Transfer(const std::string& url, ByteSink& sink, const std::string& agent,
                        std::vector<std::string>* headerLines, ProgressCallback callback) {
  const WinInetApi& api = WinInet();
  if (!api.complete()) return TransferResult();
  InternetHandle internet(
      api.open(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return TransferResult();
  const OpenedUrl opened = OpenUrlLimited(internet.get(), url);
  if (!opened.request) return TransferResult();
  const uint32_t startTick = ::GetTickCount();
  WinInetConnection connection(opened.request.get());
  return RunTransfer(connection, startTick, sink, headerLines, callback, SleepMs);
}

class FileSink final : public ByteSink {
 public:
  explicit FileSink(HANDLE file) : file_(file) {}
  bool Append(const char* data, size_t size) override {
    DWORD written = 0;
    return ::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
  }

 private:
  HANDLE file_;
};

// The folder part of `path` (up to its last separator), or "." for a bare file name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// A new empty file beside `path`, deleted again when the object dies unless kept.
class PartialFile {
 public:
  explicit PartialFile(const std::string& target) {
    char name[MAX_PATH];
    if (::GetTempFileNameA(FolderOf(target).c_str(), "pdl", 0, name)) name_ = name;
  }
  ~PartialFile() {
    if (!name_.empty()) ::DeleteFileA(name_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  const std::string& name() const { return name_; }
  // Puts the file in place of `target`; afterwards there is nothing left to delete.
  bool MoveOver(const std::string& target) {
    if (!::MoveFileExA(name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
    name_.clear();
    return true;
  }

 private:
  std::string name_;
};

}  // namespace

int32_t HttpGet(const std::string& url, std::string& sink, const std::string& agent,
                std::vector<std::string>* headerLines, ProgressCallback callback) {
  StringSink memory(sink);
  return Transfer(url, memory, agent, headerLines, callback).status;
}

// The body streams into a file beside the target, which replaces the target only when
// the answer is 200 and arrived whole; a cut-short, stopped or unwritable transfer
// returns 0 (no usable file), any other status is returned as it came.
int32_t HttpDownload(const std::string& url, const std::string& path, const std::string& agent,
                     std::vector<std::string>* headerLines, ProgressCallback callback) {
  PartialFile partial(path);
  if (partial.name().empty()) return 0;
  TransferResult result;
  {
    platform::FileHandle file(::CreateFileA(partial.name().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                            nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
    if (!file) return 0;
    FileSink sink(file.get());
    result = Transfer(url, sink, agent, headerLines, callback);
  }
  if (result.status != 200) return result.status;
  if (!result.Complete() || !partial.MoveOver(path)) return 0;
  return 200;
}

}  // namespace net
