/*
 * Accepts only http and https addresses and returns them with spaces escaped, or empty text on
 * refusal.
 */
#include "install/url_check.h"

#include "platform/ascii.h"

namespace {

bool IsForbidden(unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string BrowserSafeUrl(std::string_view url) {
  if (!StartsWithIgnoringAsciiCase(url, "http://") && !StartsWithIgnoringAsciiCase(url, "https://")) return {};
  std::string safe;
  safe.reserve(url.size());
  for (char c : url) {
    // One such character refuses the whole address; nothing is dropped.
    if (IsForbidden(static_cast<unsigned char>(c))) return {};
    if (c == ' ')
      safe += "%20";
    else
      safe += c;
  }
  return safe;
}
