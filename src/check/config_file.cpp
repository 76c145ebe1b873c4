/*
 * Parses the received bytes, measuring them before they are moved and dropping them first when
 * they are too many.
 */
#include "check/config_file.h"

#include <utility>

namespace check {

ConfigFile::ConfigFile(std::string fileName, std::string received)
    : name(std::move(fileName)), receivedBytes(received.size()), bytes(std::move(received)) {
  if (TooLarge()) bytes.clear();
  ini = config::IniFile::FromBytes(bytes);
}

}  // namespace check
