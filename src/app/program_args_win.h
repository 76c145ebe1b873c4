// The program's arguments as GBK texts, without the program's own path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

std::vector<std::string> ProgramArguments();

// Locale-aware, case-insensitive equality in the user's default locale, as the
// command-line switch test compares.
[[nodiscard]] bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace app
