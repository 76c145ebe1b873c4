#include "install/browser/url_check.h"

namespace install {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsForbidden(unsigned char c) { return c == '"' || c < 0x20 || c == 0x7F; }

}  // namespace

std::string BrowserSafeUrl(std::string_view url) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return {};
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
