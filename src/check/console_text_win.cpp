#include "check/console_text.h"

namespace check {

// The console of a Chinese Windows shows the ANSI code page, which the files are in.
std::string GbkRunToConsole(std::string_view gbk) { return std::string(gbk); }

}  // namespace check
