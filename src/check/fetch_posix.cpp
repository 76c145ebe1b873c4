#include "check/fetch.h"

#include <curl/curl.h>

#include <memory>

namespace check {
namespace {

struct CurlCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Keeps at most kMaxFetchBytes; returning less than offered makes libcurl stop.
size_t KeepWithinLimit(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<std::string*>(target);
  const size_t offered = size * count;
  const size_t room = kMaxFetchBytes - body.size();
  body.append(data, offered < room ? offered : room);
  return offered <= room ? offered : 0;
}

}  // namespace

FetchResult HttpFetch(const std::string& address) {
  FetchResult result;
  const std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) {
    result.failure = "the HTTP client could not start";
    return result;
  }
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);  // as the program's client does
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(kFetchDeadlineMs));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepWithinLimit);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);

  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A body stopped at the limit keeps its status: it is too large, not missing.
  const bool stoppedAtLimit = code == CURLE_WRITE_ERROR && result.body.size() == kMaxFetchBytes;
  if (code != CURLE_OK && !stoppedAtLimit) {
    result.status = 0;
    result.body.clear();
    result.failure = curl_easy_strerror(code);
    return result;
  }
  result.status = static_cast<int32_t>(status);
  return result;
}

}  // namespace check
