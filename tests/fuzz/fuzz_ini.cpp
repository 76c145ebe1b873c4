// Any bytes as a configuration file: no crash, values within their limits, and
// the force-update entries consistent with their queries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/ini_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const config::IniFile ini = config::IniFile::FromBytes(bytes);
  size_t sectionBytes = 1;
  for (const std::string& line : ini.SectionLines("forceupdate")) {
    Require(line.find('\0') == std::string::npos);
    sectionBytes += line.size() + 1;
  }
  Require(sectionBytes <= config::IniFile::kMaxSectionBytes);
  if (std::optional<std::string> value = ini.Find("ui", "caption")) {
    Require(value->size() <= config::IniFile::kMaxValueBytes && value->find('\0') == std::string::npos);
  }

  config::Configuration once;
  once.LoadFromIniBytes(bytes);
  // Loading twice sets the same named entries again in place; only the entries
  // without a name, which no lookup finds, are appended once more.
  config::Configuration config;
  config.LoadFromIniBytes(bytes);
  config.LoadFromIniBytes(bytes);
  std::vector<std::string> expected = once.forceUpdateList;
  for (const std::string& line : once.forceUpdateList) {
    if (line.front() == '=') expected.push_back(line);
  }
  Require(config.forceUpdateList == expected);
  Require(config.caption.size() <= config::IniFile::kMaxValueBytes);
  for (const std::string& line : config.forceUpdateList) {
    const std::string name = line.substr(0, line.find('='));
    if (!name.empty()) Require(config.FindForceEntry(name).has_value());
  }
  const int32_t level = config.ForceLevel("1.6.5.2282");
  Require(config.IsForcedUpdate("1.6.5.2282") == (level >= 1));
  Require(config.MustUninstall("1.6.5.2282") == (level >= 2));
  (void)config.IsLatest("1.6.5.2282");
  (void)config.InstallerUrl();
  (void)config::ColorFromText(config.CaptionColor);
  return 0;
}
