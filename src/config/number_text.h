// Reading a decimal number at the start of a text.
#pragma once

#include <cstdint>
#include <string_view>

namespace config {

// An optional "+" or "-", then decimal digits up to the first non-digit, with
// 32-bit wrap-around. No blanks are skipped; no leading digits reads as 0.
int32_t ReadLeadingInt(std::string_view text);

}  // namespace config
