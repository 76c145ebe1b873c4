// The program's transfer rules, applied to the check's client and told in its words.
#include "check/fetch.h"

#include "net/redirect_rule.h"
#include "net/transfer_watch.h"
#include "platform/ascii.h"

namespace check {
namespace {

// Whole seconds only, the rest cut off: 30000 gives "30 s", 1500 gives "1 s".
std::string WholeSeconds(uint64_t ms) { return std::to_string(ms / 1000) + " s"; }

// Exact multiples of 1024 are told in KiB, other counts in bytes: 2048 gives "2 KiB", 1500 gives
// "1500 bytes".
std::string Bytes(int64_t count) {
  return count % 1024 == 0 ? std::to_string(count / 1024) + " KiB" : std::to_string(count) + " bytes";
}

net::Scheme SchemeOf(const std::string& address) {
  if (platform::StartsWithIgnoringAsciiCase(address, "https://")) return net::Scheme::kHttps;
  if (platform::StartsWithIgnoringAsciiCase(address, "http://")) return net::Scheme::kHttp;
  return net::Scheme::kOther;
}

}  // namespace

// The decision is JudgeRedirect's; this only words it. The texts are literals, so the caller may
// keep the pointer and frees nothing.
const char* RedirectRefusal(const std::string& from, const std::string& to, int redirects) {
  switch (net::JudgeRedirect(SchemeOf(from), SchemeOf(to), redirects)) {
    case net::RedirectRefusal::kNotWeb:
      return "redirected to an address that is not http or https, which the program does not follow";
    case net::RedirectRefusal::kSecureToPlain:
      return "redirected from https to plain http, which the program does not follow";
    case net::RedirectRefusal::kTooMany:
      return "more redirects than the program follows";
    case net::RedirectRefusal::kNone:
      break;
  }
  return nullptr;
}

// Built from the constants the transfer itself is judged by, so the message stays true when a
// limit changes.
std::string StalledFailure() {
  return "fewer than " + Bytes(net::kProgressFloorBytes) + " arrived in " + WholeSeconds(net::kProgressWindowMs);
}

std::string WaitedTooLongFailure() {
  return "nothing arrived for " + WholeSeconds(net::kNetworkWaitLimitMs) + ", the program's limit for one wait";
}

}  // namespace check
