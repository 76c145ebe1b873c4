// One configuration file as the program reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace check {

struct ConfigFile {
  // Takes the bytes as received; the program reads only the first IniFile::kMaxFileBytes.
  ConfigFile(std::string name, std::string received);

  std::string name;      // below the base: "pdrop.dat" or "games/18.dat"
  size_t receivedBytes;  // more than `bytes` holds when the file passes the reader's cap
  std::string bytes;     // what the program reads
  IniFile ini;
};

}  // namespace check
