// The game a signed program was tagged for after signing, so that one signed file serves
// many games: an unauthenticated attribute of its Authenticode signature, which the
// signature does not cover (the kit's "tag" command writes it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace app::game_tag {

// The attribute's type, DER-encoded: OID 2.25.248233620539988173985958258756850766287,
// a UUID-based identifier of this program's own.
constexpr uint8_t kAttributeType[] = {0x06, 0x14, 0x69, 0x82, 0xf5, 0xc0, 0x87, 0x9a, 0xb5, 0xff, 0xda,
                                      0x80, 0x9d, 0x96, 0xe0, 0xb7, 0xef, 0xc7, 0xd7, 0x8d, 0xa3, 0x4f};
inline constexpr size_t kMaxDigits = 9;

// The game number in a certificate table: the attribute type once, followed by a SET
// of one PrintableString of 1 to kMaxDigits digits without a leading zero. Anything
// else (no attribute, two of them, another form) is no tag: 0.
int32_t FindIn(const uint8_t* table, size_t size);

}  // namespace app::game_tag
