// The part of the publisher's settings file (site/settings.ini, the one the kit's
// release and make-site read) that says which build the check stands in for: its
// server, game, configuration keys and publisher.
#pragma once

#include <cstdint>
#include <string>

namespace check {

struct PublisherSettings {
  std::string server;  // no trailing "/"
  int32_t game = 0;
  std::string configKeys;  // as the build setting: base64 keys separated by ";"
  uint64_t minimumSerial = 0;
  std::string publisher;      // code page 936, as the build holds it
  std::string publisherPins;  // as the build setting: 64 hex digits each, ";" between
};

// Reads the [release] section of the file at `path` (UTF-8 INI: "name = value", comment
// lines beginning with ";" or "#", indented lines continuing a value). Key files are
// named relative to the file. False with a sentence that names the file and the setting
// when it cannot be used as the kit would use it.
[[nodiscard]] bool ReadPublisherSettings(const std::string& path, PublisherSettings& settings, std::string& problem);

}  // namespace check
