// Quotients of 64-bit numbers. On 32 bits, `/` and `%` on them call the compiler's
// library routines (a kilobyte of the release exe) for the few places that need one,
// none of them hot: a bit at a time is enough.
#pragma once

#include <cstdint>

namespace platform {

// `dividend` / `divisor` rounded down, the rest in `remainder`. `divisor` is not 0.
uint64_t DivideWide(uint64_t dividend, uint32_t divisor, uint32_t& remainder);

// `dividend` / `divisor` rounded toward 0, as `/` does. `divisor` is not 0.
int64_t DivideWideSigned(int64_t dividend, int32_t divisor);

}  // namespace platform
