/*
 * Builds quoted excerpts and key labels for messages.
 */
#include "check/finding.h"

namespace check {

std::string Quoted(std::string_view text) {
  constexpr size_t kShown = 60;
  size_t end = 0;
  while (end < text.size() && end < kShown) {
    const auto byte = static_cast<unsigned char>(text[end]);
    // A lead byte takes its trail byte along, so a pair starting at offset 59 ends the excerpt at
    // 61 bytes.
    end += (byte >= 0x81 && byte <= 0xFE && end + 1 < text.size()) ? 2 : 1;
  }
  return "\"" + std::string(text.substr(0, end)) + (end < text.size() ? "...\"" : "\"");
}

std::string KeyLabel(std::string_view section, std::string_view key) {
  return "[" + std::string(section) + "] " + std::string(key);
}

}  // namespace check
