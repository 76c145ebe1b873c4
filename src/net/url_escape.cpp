#include "net/url_escape.h"

namespace net {

std::string EscapeNonAsciiBytes(std::string_view url) {
  // A reference without a scheme (a redirect's relative one) has no host to keep.
  const size_t scheme = url.find("://");
  const size_t path = scheme == std::string_view::npos ? 0 : url.find_first_of("/?#", scheme + 3);
  if (path == std::string_view::npos) return std::string(url);
  std::string escaped(url.substr(0, path));
  for (const char c : url.substr(path)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
      continue;
    }
    escaped += '%';
    escaped += "0123456789ABCDEF"[byte >> 4];
    escaped += "0123456789ABCDEF"[byte & 15];
  }
  return escaped;
}

}  // namespace net
