#include "check/effective_config.h"

#include "platform/ascii.h"

namespace check {
namespace {

// The last file that sets the [ui] key wins; each file reads its first occurrence.
Origin UiOrigin(const std::vector<const ConfigFile*>& files, std::string_view key) {
  Origin origin;
  for (const ConfigFile* file : files) {
    if (const config::IniFile::Entry* entry = file->ini.FindEntry(config::kUiSection, key))
      origin = {file->name, entry->line};
  }
  return origin;
}

// A force-update entry is set by every file whose section (as far as the reader reads
// it) names it; its value is the first line with "=", else the first line naming it.
Origin ForceUpdateOrigin(const std::vector<const ConfigFile*>& files, std::string_view name) {
  Origin origin;
  for (const ConfigFile* file : files) {
    const config::IniFile::Section* section = file->ini.FindSection(config::kForceUpdateSection);
    if (section == nullptr) continue;
    const size_t read = file->ini.SectionLines(config::kForceUpdateSection).size();
    const config::IniFile::Entry* naming = nullptr;
    for (size_t i = 0; i < read; ++i) {
      const config::IniFile::Entry& entry = section->entries[i];
      if (!platform::EqualsIgnoringAsciiCase(entry.key, name)) continue;
      if (naming == nullptr || (!naming->hasValue && entry.hasValue)) naming = &entry;
      if (naming->hasValue) break;
    }
    if (naming != nullptr) origin = {file->name, naming->line};
  }
  return origin;
}

std::string ValueOf(const config::Configuration& config, const config::UiKey& key) {
  return key.text != nullptr ? config.*key.text : std::to_string(config.*key.integer);
}

}  // namespace

Origin EffectiveConfiguration::OriginOf(std::string_view name) const {
  for (const EffectiveEntry& entry : ui) {
    if (platform::EqualsIgnoringAsciiCase(entry.key, name)) return entry.origin;
  }
  return Origin();
}

EffectiveConfiguration MergeConfiguration(const std::vector<const ConfigFile*>& files) {
  EffectiveConfiguration merged;
  for (const ConfigFile* file : files) merged.config.LoadFromIniBytes(file->bytes);
  for (const std::string& line : merged.config.forceUpdateList) {
    const size_t equals = line.find('=');
    const std::string name = line.substr(0, equals);
    merged.forceUpdate.push_back({name, line.substr(equals + 1), ForceUpdateOrigin(files, name)});
  }
  for (const config::UiKey& key : config::kUiKeys) {
    merged.ui.push_back({key.name, ValueOf(merged.config, key), UiOrigin(files, key.name)});
  }
  return merged;
}

}  // namespace check
