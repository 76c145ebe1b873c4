#include "platform/number_digits.h"

std::string ErrorCodeText(uint32_t code) {
  char text[] = "(0x00000000)";
  for (int i = 0; i < 8; ++i) text[10 - i] = "0123456789ABCDEF"[(code >> (4 * i)) & 0xF];
  return text;
}
