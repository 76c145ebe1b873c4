#include "app/game_tag.h"

#include <algorithm>
#include <iterator>

#include "platform/ascii.h"

namespace app::game_tag {

int32_t FindIn(const uint8_t* table, size_t size) {
  const uint8_t* end = table + size;
  const uint8_t* found = std::search(table, end, std::begin(kAttributeType), std::end(kAttributeType));
  if (found == end) return 0;
  const uint8_t* value = found + sizeof kAttributeType;
  // A second one makes the tag ambiguous: neither is taken.
  if (std::search(value, end, std::begin(kAttributeType), std::end(kAttributeType)) != end) return 0;
  // SET { PrintableString digits }, both lengths in the short form.
  if (end - value < 4 || value[0] != 0x31 || value[2] != 0x13) return 0;
  const size_t digits = value[3];
  if (digits == 0 || digits > kMaxDigits || value[1] != digits + 2 || static_cast<size_t>(end - value) < 4 + digits) {
    return 0;
  }
  if (value[4] == '0') return 0;
  int32_t game = 0;
  for (size_t i = 0; i < digits; ++i) {
    const uint8_t c = value[4 + i];
    if (!platform::IsAsciiDigit(c)) return 0;
    game = game * 10 + (c - '0');
  }
  return game;
}

}  // namespace app::game_tag
