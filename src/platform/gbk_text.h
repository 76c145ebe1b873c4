// The configuration files and the program's texts are GBK (code page 936) bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The offset of the first byte of `text` that is not GBK: 0xFF, or a lead byte (0x81 to
// 0xFE) without a second byte of 0x40 to 0x7E or 0x80 to 0xFE. npos when all of it is.
// Single bytes 0x00 to 0x80 are characters of their own (0x80 is the euro sign).
size_t FindInvalidGbk(std::string_view text);

}  // namespace platform
