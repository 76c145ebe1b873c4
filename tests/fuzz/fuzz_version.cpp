// Any text as a version: no crash, a consistent order, and the pieces behaving
// as the rightmost parts of the number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/version.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t half = size / 2;
  const config::VersionNumber x = config::ParseVersion(text.substr(0, half));
  const config::VersionNumber y = config::ParseVersion(text.substr(half));

  Require(config::UnpackVersion(config::PackVersion(x)) == x);
  Require(config::CompareVersions(x, x) == 0);
  Require(config::CompareVersions(x, y) == -config::CompareVersions(y, x));
  Require((config::CompareVersions(x, y) == 0) == (x == y));

  // Appending ".0" shifts the value one part to the left: 1.2 -> 1.2.0.
  const config::VersionNumber whole = config::ParseVersion(text);
  if (text.find('.') == std::string_view::npos && !text.empty()) {
    const std::string shifted = std::string(text) + ".0";
    const config::VersionNumber moved = config::ParseVersion(shifted);
    Require(moved.d == 0 && moved.c == whole.d && moved.b == whole.c && moved.a == whole.b);
  }
  return 0;
}
