// Where the configuration files come from: the built-in base address, or one given as
// the program's first argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The first argument when it begins with "http://" (letter case included), used as it is;
// otherwise the built-in base address (`builtIn`, by default the build's).
std::string ConfigBaseFor(const std::vector<std::string>& arguments);
std::string ConfigBaseFor(const std::vector<std::string>& arguments, const std::string& builtIn);

// The address of the file `name` below a base address: appended without adding a
// separator, and the base is never formatted.
std::string ConfigFileUrl(const std::string& base, std::string_view name);

// The names of the two files below the base: "pdrop.dat", and "games/18.dat" for game 18
// without a suffix. The build's own game file is GameConfigName(kGameNumber, kGameSuffix).
std::string GeneralConfigName();
std::string GameConfigName(int32_t gameNumber, std::string_view suffix);

}  // namespace config
