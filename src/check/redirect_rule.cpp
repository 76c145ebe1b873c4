/*
 * Decides whether a redirect may be followed: nullptr means it may, otherwise the text gives the
 * reason. From http to https passes, from https to http does not, and the addresses are judged
 * before the count.
 */
#include "check/fetch.h"

#include "platform/ascii.h"

namespace check {

const char* RedirectRefusal(const std::string& from, const std::string& to, int redirects) {
  const bool toSecure = platform::StartsWithIgnoringAsciiCase(to, "https://");
  if (!toSecure && !platform::StartsWithIgnoringAsciiCase(to, "http://")) {
    return "redirected to an address that is not http or https, which the program does not follow";
  }
  if (platform::StartsWithIgnoringAsciiCase(from, "https://") && !toSecure) {
    return "redirected from https to plain http, which the program does not follow";
  }
  if (redirects >= kMaxRedirects) return "more redirects than the program follows";
  return nullptr;
}

}  // namespace check
