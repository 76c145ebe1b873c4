#include "platform/wide_division.h"

namespace platform {

uint64_t DivideWide(uint64_t dividend, uint32_t divisor, uint32_t& remainder) {
  // Long division in base 2: the rest stays below the divisor, so below 2^32.
  uint64_t quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = rest << 1 | (dividend >> bit & 1);
    quotient <<= 1;
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  remainder = static_cast<uint32_t>(rest);
  return quotient;
}

int64_t DivideWideSigned(int64_t dividend, int32_t divisor) {
  // Magnitudes as unsigned numbers, so that the most negative ones negate too.
  const uint64_t magnitude = dividend < 0 ? 0 - static_cast<uint64_t>(dividend) : static_cast<uint64_t>(dividend);
  const uint32_t by = divisor < 0 ? 0 - static_cast<uint32_t>(divisor) : static_cast<uint32_t>(divisor);
  uint32_t unused = 0;
  const uint64_t quotient = DivideWide(magnitude, by, unused);
  return (dividend < 0) != (divisor < 0) ? static_cast<int64_t>(0 - quotient) : static_cast<int64_t>(quotient);
}

}  // namespace platform
