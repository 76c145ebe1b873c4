#include "app/program_args_win.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/text_win.h"

namespace app {

std::vector<std::string> ProgramArguments() {
  // Split from the wide command line: the ANSI one has lost what the system's code page
  // cannot hold.
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 1; i < count; ++i) args.push_back(platform::Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  const std::wstring wideA = platform::Widen(a);
  const std::wstring wideB = platform::Widen(b);
  return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wideA.data(), static_cast<int>(wideA.size()),
                          wideB.data(), static_cast<int>(wideB.size())) == CSTR_EQUAL;
}

}  // namespace app
