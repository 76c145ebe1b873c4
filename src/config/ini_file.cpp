#include "config/ini_file.h"

#include <algorithm>

#include "config/number_text.h"
#include "platform/ascii.h"

namespace config {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// As on the platform, only the first section of a name (in any letter case) is ever looked
// up, so the lines under a repeated head are never read. Sorting the names finds the
// repeats in n log n, however many heads a hostile file has.
void SplitRepeatedSections(std::vector<IniFile::Section>& all, std::vector<IniFile::Section>& firsts,
                           std::vector<IniFile::Section>& repeats) {
  std::vector<std::string> names;
  names.reserve(all.size());
  for (const IniFile::Section& section : all) names.push_back(platform::AsciiLowered(section.name));
  std::vector<size_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A heap sort: n log n at worst, in less code than the general sort.
  const auto before = [&](size_t a, size_t b) { return names[a] != names[b] ? names[a] < names[b] : a < b; };
  std::make_heap(order.begin(), order.end(), before);
  std::sort_heap(order.begin(), order.end(), before);
  std::vector<bool> first(all.size(), false);
  for (size_t i = 0; i < order.size(); ++i) {
    first[order[i]] = i == 0 || names[order[i]] != names[order[i - 1]];
  }
  for (size_t i = 0; i < all.size(); ++i) (first[i] ? firsts : repeats).push_back(std::move(all[i]));
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

IniFile IniFile::FromBytes(std::string_view bytes) {
  IniFile ini;
  std::vector<Section> all;
  // Lines before the first section head belong nowhere. Only the last section grows, so
  // this stays valid until the next head replaces it.
  std::vector<Entry>* current = nullptr;
  ForEachLine(bytes, [&](const Line& raw) {
    const std::string_view line = Trim(raw.text);
    if (line.empty() || line.front() == ';') return;
    // As on the platform, the name runs to the last "]"; without one the line is
    // no head but an ordinary line.
    const size_t close = line.front() == '[' ? line.rfind(']') : line.npos;
    if (close != line.npos) {
      const std::string_view name = Trim(line.substr(1, close - 1));
      all.push_back(Section{std::string(name), raw.number, {}});
      current = &all.back().entries;
      return;
    }
    if (current == nullptr) return;
    const size_t equals = line.find('=');
    if (equals == line.npos) {
      current->push_back(Entry{std::string(line), std::string(), false, raw.number});
    } else {
      current->push_back(Entry{std::string(Trim(line.substr(0, equals))), std::string(Trim(line.substr(equals + 1))),
                               true, raw.number});
    }
  });
  SplitRepeatedSections(all, ini.sections_, ini.repeated_);
  return ini;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const Section& section : sections_) {
    if (platform::EqualsIgnoringAsciiCase(section.name, name)) return &section;
  }
  return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Entry& entry : found->entries) {
    if (entry.hasValue && platform::EqualsIgnoringAsciiCase(entry.key, key)) return &entry;
  }
  return nullptr;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const Entry* entry = FindEntry(section, key);
  if (entry == nullptr) return std::nullopt;
  return entry->value.substr(0, kMaxValueBytes);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  std::optional<std::string> value = Find(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

int32_t IniFile::ReadInt(std::string_view section, std::string_view key, int32_t fallback) const {
  const Entry* entry = FindEntry(section, key);
  return entry == nullptr ? fallback : ReadLeadingInt(entry->value);
}

std::vector<std::string> IniFile::SectionLines(std::string_view section) const {
  std::vector<std::string> lines;
  const Section* found = FindSection(section);
  if (found == nullptr) return lines;
  size_t used = 1;  // the list's closing NUL
  for (const Entry& entry : found->entries) {
    std::string line = entry.hasValue ? entry.key + "=" + entry.value : entry.key;
    used += line.size() + 1;
    if (used > kMaxSectionBytes) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace config
