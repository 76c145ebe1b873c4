// HTTP GET over the system's internet stack (WinInet). Every transfer ends: a body past
// its byte limit, a transfer that makes almost no progress or outruns its time budget is
// a failed transfer (status 0), and nothing is ever answered from or kept in a cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/http_engine.h"
#include "net/resume.h"
#include "net/transfer_watch.h"

namespace net {

struct FetchLimits {
  int64_t maxBodyBytes;          // a longer body fails the transfer
  TimeBudget* budget = nullptr;  // time shared with other transfers; none: no time limit
};

// Fetches `url` (http or https only) and appends the body to `sink`, whatever the status.
// Returns the HTTP status code, or 0 when no HTTP response was obtained or the transfer
// was given up; a transfer its progress receiver stopped keeps its status.
int32_t HttpGet(const std::string& url, std::string& sink, const FetchLimits& limits,
                ProgressReceiver* progress = nullptr, std::vector<std::string>* headerLines = nullptr);

// As HttpGet, but only a complete body counts: one cut short, stopped or ended by a failed
// read gives 0 and leaves `body` as it was. For what must be read whole, such as an INI text.
int32_t HttpGetWhole(const std::string& url, std::string& body, const FetchLimits& limits);

// Fetches `url` into the file `path`. The file is replaced only by a complete body with
// status 200; any other outcome leaves an existing file as it was, and a cut-short,
// stopped, given-up or unwritable transfer returns 0; `tooLarge`, when given, tells
// whether it was refused for a body past the limit, announced or received.
int32_t HttpDownload(const std::string& url, const std::wstring& path, const FetchLimits& limits,
                     ProgressReceiver* progress = nullptr, bool* tooLarge = nullptr);

// Fetches one address into the file `path` over as many calls as it takes: what a call
// cut short received stays in a partial file beside `path` (never `path` itself), and the
// next call asks only for the rest when the server can vouch that its file is the same.
// The partial file is deleted with the object.
class ResumableDownload {
 public:
  ResumableDownload(std::string url, std::wstring path);
  ~ResumableDownload();
  ResumableDownload(const ResumableDownload&) = delete;
  ResumableDownload& operator=(const ResumableDownload&) = delete;

  // 200 once `path` holds the whole body; as HttpDownload otherwise (0 for a body that is
  // not yet whole or cannot be used, an answer's status where it has no body for us).
  int32_t Fetch(const FetchLimits& limits, ProgressReceiver* progress = nullptr, bool* tooLarge = nullptr);
  // Bytes held for the next call.
  int64_t held() const { return point_.held(); }
  // Why the last call's whole body could not be put in place; empty when that was not why
  // it failed.
  const std::string& fileProblem() const { return fileProblem_; }

 private:
  void Discard();

  std::string url_;
  std::wstring path_;
  std::wstring partial_;  // empty until the first call, and again once moved into place
  ResumePoint point_;
  std::string fileProblem_;
};

}  // namespace net
