#include "platform/number_digits.h"

#include "platform/wide_division.h"

namespace platform {

std::string DecimalText(uint64_t value) {
  char digits[20];  // 2^64 has 20 decimal digits
  char* first = digits + sizeof digits;
  do {
    uint32_t digit = 0;
    value = DivideWide(value, 10, digit);
    *--first = static_cast<char>('0' + digit);
  } while (value != 0);
  return std::string(first, digits + sizeof digits);
}

std::string SignedDecimalText(int64_t value) {
  if (value >= 0) return DecimalText(static_cast<uint64_t>(value));
  return "-" + DecimalText(0 - static_cast<uint64_t>(value));
}

std::string ErrorCodeText(uint32_t code) {
  char text[] = "(0x00000000)";
  for (int i = 0; i < 8; ++i) text[10 - i] = "0123456789ABCDEF"[(code >> (4 * i)) & 0xF];
  return text;
}

}  // namespace platform
