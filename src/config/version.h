// Version numbers a.b.c.d, ordered by their packed signed 64-bit value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace config {

struct VersionNumber {
  uint16_t a, b, c, d;
};

inline bool operator==(VersionNumber x, VersionNumber y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}
inline bool operator!=(VersionNumber x, VersionNumber y) { return !(x == y); }

// Never fails: pieces fill from the right (1.2 is 0.0.1.2), unreadable pieces
// count as 0, and a piece out of 0..65535 carries into or borrows from its left.
VersionNumber ParseVersion(std::string_view text);

// "a.b.c.d" in decimal, as the program writes an installed copy's version.
std::string VersionText(VersionNumber v);

// a·2^48 + b·2^32 + c·2^16 + d as a signed value: a >= 32768 packs negative.
int64_t PackVersion(VersionNumber v);
VersionNumber UnpackVersion(int64_t value);

// 0 when equal, 1 when x orders above y, -1 when below (signed packed order).
int CompareVersions(VersionNumber x, VersionNumber y);

}  // namespace config
