// One configuration file as the program reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace check {

struct ConfigFile {
  // Takes the bytes as received. A file past IniFile::kMaxFileBytes is one the program
  // does not take at all (its transfer fails), so only its size is kept.
  ConfigFile(std::string name, std::string received);

  [[nodiscard]] bool TooLarge() const { return receivedBytes > config::IniFile::kMaxFileBytes; }

  std::string name;  // below the base: "pdrop.dat" or "games/18.dat"
  size_t receivedBytes;
  std::string bytes;  // what the program reads: empty for a file too large
  config::IniFile ini;
};

}  // namespace check
