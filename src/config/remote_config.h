// Where the configuration files come from: the built-in base address, or one given as
// the program's first argument.
#pragma once

#include <string>
#include <vector>

// The first argument when it begins with "http://" (letter case included), used as it is;
// otherwise the built-in base address.
std::string ConfigBaseFor(const std::vector<std::string>& arguments);

// The two files below a base address, appended without adding a separator. Only the file
// name is built from the game number and suffix; the base is never formatted.
std::string GeneralConfigUrl(const std::string& base);
std::string GameConfigUrl(const std::string& base);
