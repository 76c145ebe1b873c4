/*
 * Splits text into runs of valid GBK without control characters, converts each run for the console
 * and writes the byte that ended it as an escape.
 */
#include "check/console_text.h"

#include <cstdio>

#include "platform/gbk_text.h"

namespace check {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string Escaped(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

}  // namespace

std::string ConsoleText(std::string_view gbk) {
  std::string shown;
  while (!gbk.empty()) {
    size_t run = platform::FindInvalidGbk(gbk);
    if (run == std::string_view::npos) run = gbk.size();
    // Ends the run at its first control byte: "A\nB" gives "A", then "\x0A", then "B".
    for (size_t i = 0; i < run; ++i) {
      if (IsControl(static_cast<unsigned char>(gbk[i]))) {
        run = i;
        break;
      }
    }
    shown += GbkRunToConsole(gbk.substr(0, run));
    if (run < gbk.size()) {
      shown += Escaped(static_cast<unsigned char>(gbk[run]));
      ++run;
    }
    gbk.remove_prefix(run);
  }
  return shown;
}

}  // namespace check
