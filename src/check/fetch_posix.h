// The check's libcurl transfer, shared by the fetches into memory and into a file.
#pragma once

#include <cstdint>
#include <string>

#include "check/fetch.h"

namespace check {

// Where a transfer's body goes, up to a limit; cleared when a redirect is followed.
class BodySink {
 public:
  virtual bool Append(const char* data, size_t size) = 0;
  virtual void Clear() = 0;
  virtual uint64_t Kept() const = 0;  // bytes held so far

 protected:
  ~BodySink() = default;
};

// A GET of `address` into `sink`, following redirects as the program does, given up as
// the program gives up a transfer that barely moves, and ended after `deadlineMs` (0: no
// deadline). A body that passes `maxBytes` stops the transfer and keeps its status, with
// `tooLarge` set; so does one cut short by a wait past the program's limit, with
// `cutShort` set. `body` of the result stays empty.
FetchResult CurlTransfer(const std::string& address, BodySink& sink, uint64_t maxBytes, uint64_t deadlineMs,
                         bool& tooLarge);

}  // namespace check
