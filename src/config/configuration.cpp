#include "config/configuration.h"

#include "build_settings.h"
#include "config/endpoints.h"
#include "config/ini_file.h"
#include "config/number_text.h"
#include "config/version.h"
#include "platform/ascii.h"

namespace config {

namespace {

// The entry's name: the text before its first "=" (the whole line when none).
std::string_view EntryName(std::string_view line) { return line.substr(0, line.find('=')); }

// Entry lookup: the line begins with the name and "=", letter case aside.
bool IsEntryNamed(std::string_view line, std::string_view name) {
  return !name.empty() && line.size() > name.size() && line[name.size()] == '=' &&
         platform::StartsWithIgnoringAsciiCase(line, name);
}

}  // namespace

uint32_t ColorFromText(std::string_view text) {
  if (text.empty() || text.front() != '#') return 0xFFFFFF;
  auto pair = [text](size_t at) { return at < text.size() ? text.substr(at, 2) : std::string_view(); };
  const std::string bgr = std::string(pair(5)) + std::string(pair(3)) + std::string(pair(1));
  uint32_t color = 0;
  for (char c : bgr) {
    const int digit = platform::AsciiHexValue(c);
    if (digit < 0) break;
    color = color * 16 + static_cast<uint32_t>(digit);
  }
  return color;
}

Configuration::Configuration()
    : servedGame(build::kGameNumber),
      headerurl(endpoints::DefaultHeaderUrl()),
      progress("下载速度: %s/s, 剩余时间 %d 秒"),
      caption("澜川下载器 2010"),
      failureText("下载失败，请检查网络连接后点击重试") {}

void Configuration::LoadFromIniBytes(std::string_view bytes) { Load(IniFile::FromBytes(bytes)); }

void Configuration::Load(const IniFile& ini) {
  for (const UiKey& key : kUiKeys) {
    if (key.text != nullptr) {
      // A key present with an empty value does overwrite the field; only an absent key leaves it.
      if (std::optional<std::string> value = ini.Find(kUiSection, key.name)) this->*key.text = std::move(*value);
    } else {
      this->*key.integer = ini.ReadInt(kUiSection, key.name, this->*key.integer);
    }
  }
  // The lines only name the entries; each value is read by its name, so a
  // line without "=" is level "1" and a repeated name takes its first value.
  for (const std::string& line : ini.SectionLines(kForceUpdateSection)) {
    const std::string name(EntryName(line));
    SetForceEntry(name, ini.ReadString(kForceUpdateSection, name, "1"));
  }
}

void Configuration::SetForceEntry(const std::string& name, const std::string& value) {
  std::string line = name + "=" + value;
  // Replacing in place keeps one line per non-empty name across files, which the first-match
  // lookup relies on.
  for (std::string& existing : forceUpdateList) {
    if (IsEntryNamed(existing, name)) {
      existing = std::move(line);
      return;
    }
  }
  forceUpdateList.push_back(std::move(line));
}

std::optional<std::string_view> Configuration::FindForceEntry(std::string_view name) const {
  for (const std::string& line : forceUpdateList) {
    if (IsEntryNamed(line, name)) {
      // The view points into forceUpdateList and is valid only until that list changes.
      return std::string_view(line).substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::string Configuration::InstallerUrl() const { return InstallerUrlOr(endpoints::DefaultInstallerUrl()); }

std::string Configuration::InstallerUrlOr(std::string builtIn) const {
  const std::optional<std::string_view> url = FindForceEntry(kInstallerUrlEntry);
  return url ? std::string(*url) : builtIn;
}

bool Configuration::IsLatest(const std::string& installedVersion) const {
  const std::string_view latest = FindForceEntry(kLatestEntry).value_or(std::string_view());
  // A copy newer than the published version also counts as the latest.
  return CompareVersions(ParseVersion(installedVersion), ParseVersion(latest)) >= 0;
}

int32_t Configuration::ForceLevel(const std::string& installedVersion) const {
  if (std::optional<std::string_view> own = FindForceEntry(installedVersion)) return ReadLeadingInt(*own);
  if (std::optional<std::string_view> fallback = FindForceEntry(kAnyVersionEntry)) return ReadLeadingInt(*fallback);
  return 0;
}

bool Configuration::IsForcedUpdate(const std::string& installedVersion) const {
  return ForceLevel(installedVersion) >= 1;
}

bool Configuration::MustUninstall(const std::string& installedVersion) const {
  return ForceLevel(installedVersion) >= 2;
}

}  // namespace config
