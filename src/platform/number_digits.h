// Numbers written as ASCII digits.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// `value` in decimal digits, without the compiler's 64-bit division (platform/wide_division.h).
std::string DecimalText(uint64_t value);

// The same with a "-" before a negative value.
std::string SignedDecimalText(int64_t value);

// A system or library error code as the run log shows it: "(0x800B0109)".
std::string ErrorCodeText(uint32_t code);

}  // namespace platform
