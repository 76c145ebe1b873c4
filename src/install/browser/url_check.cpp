#include "install/browser/url_check.h"

namespace install {

#include "platform/ascii.h"

namespace {

bool IsForbidden(unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string BrowserSafeUrl(std::string_view url) {
  if (!platform::StartsWithIgnoringAsciiCase(url, "http://") && !platform::StartsWithIgnoringAsciiCase(url, "https://"))
    return {};
  std::string safe;
  safe.reserve(url.size());
  for (char c : url) {
    if (IsForbidden(static_cast<unsigned char>(c))) return {};
    if (c == ' ')
      safe += "%20";
    else
      safe += c;
  }
  return safe;
}

}  // namespace install
