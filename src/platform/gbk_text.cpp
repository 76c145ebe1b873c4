#include "platform/gbk_text.h"

namespace platform {

namespace {

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

}  // namespace

size_t FindInvalidGbk(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte <= 0x80) {
      ++at;
    } else if (IsLeadByte(byte) && at + 1 < text.size() && IsTrailByte(static_cast<unsigned char>(text[at + 1]))) {
      at += 2;
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace platform
