#include "config/version.h"

#include "config/number_text.h"
#include "platform/number_digits.h"

namespace config {

namespace {

// Splits at every "."; a single trailing "." adds no empty last piece.
template <typename Visit>
void ForEachPiece(std::string_view text, size_t maxPieces, Visit visit) {
  size_t count = 0;
  size_t start = 0;
  while (start < text.size() && count < maxPieces) {
    const size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      visit(text.substr(start));
      return;
    }
    visit(text.substr(start, dot - start));
    ++count;
    start = dot + 1;
  }
}

}  // namespace

VersionNumber ParseVersion(std::string_view text) {
  uint64_t value = 0;  // unsigned: two's-complement wrap-around without overflow
  ForEachPiece(text, 4, [&value](std::string_view piece) {
    const int64_t extended = ReadLeadingInt(piece);
    // "1.65536" gives 65536 + 65536 = 131072, which unpacks as 0.0.2.0.
    value = value * 65536u + static_cast<uint64_t>(extended);
  });
  return UnpackVersion(static_cast<int64_t>(value));
}

std::string VersionText(VersionNumber v) {
  return platform::DecimalText(v.a) + "." + platform::DecimalText(v.b) + "." + platform::DecimalText(v.c) + "." +
         platform::DecimalText(v.d);
}

int64_t PackVersion(VersionNumber v) {
  const uint64_t packed = (uint64_t{v.a} << 48) | (uint64_t{v.b} << 32) | (uint64_t{v.c} << 16) | uint64_t{v.d};
  return static_cast<int64_t>(packed);
}

VersionNumber UnpackVersion(int64_t value) {
  const uint64_t bits = static_cast<uint64_t>(value);
  return VersionNumber{static_cast<uint16_t>(bits >> 48), static_cast<uint16_t>(bits >> 32),
                       static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits)};
}

int CompareVersions(VersionNumber x, VersionNumber y) {
  // The packed values are signed, so 32768.0.0.0 orders below 0.0.0.1.
  const int64_t px = PackVersion(x);
  const int64_t py = PackVersion(y);
  return px == py ? 0 : (px > py ? 1 : -1);
}

}  // namespace config
