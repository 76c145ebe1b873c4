#include "app/program_args_win.h"

#include <windows.h>

#include <cstdlib>

std::vector<std::string> ProgramArguments() {
  // The C runtime has already split the ANSI command line with the usual quoting rules.
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  return args;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}
