// A small INI reader with the semantics the configuration needs:
//  - "[name]" opens a section (the name runs to the last "]"; a line without "]"
//    is no head); section and key names match ASCII case-insensitively;
//  - "key=value": the key is the text before the first "=", the value the text
//    after it, both without surrounding blanks (space, tab, \v, \f); quotes are kept;
//  - the first occurrence of a key in a section wins; only the first section of
//    a name counts (the lines under a repeated head are never found);
//  - lines that begin with ";" are comments; CR LF, LF and CR each end one line;
//  - a line is read up to its first NUL byte; a leading UTF-8 byte order mark
//    is skipped (the bytes are never converted).
// Any bytes load: the reader never fails, it just finds fewer entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

class IniFile {
 public:
  static constexpr size_t kMaxValueBytes = 4095;     // a read value is cut to this
  static constexpr size_t kMaxSectionBytes = 32767;  // the whole section text, see SectionLines
  // A configuration file is a few kilobytes; a longer answer fails its fetch and is not
  // loaded, so a server sending gigabytes cannot exhaust the program's memory.
  static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

  static IniFile FromBytes(std::string_view bytes);

  // The value of `key`, cut to kMaxValueBytes; nothing when the key is absent.
  // A line without "=" names no key.
  [[nodiscard]] std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The value, or `fallback` when the key is absent; a present empty value is empty.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A present key reads its leading decimal number (see ReadLeadingInt), so an
  // empty or non-numeric value reads as 0; an absent key gives `fallback`.
  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const;

  // The section's entries in file order, each "key=value" (or "key" for a line
  // without "="), comments and blank lines left out. As the platform, the lines
  // with a NUL after each and one more at the end fit into kMaxSectionBytes; a
  // line that does not fit whole is left out with everything after it.
  std::vector<std::string> SectionLines(std::string_view section) const;

  // Where the reader found things, for tools that explain a file to its writer. The
  // program itself reads only through the lookups above.
  struct Entry {
    std::string key;
    std::string value;  // whole: Find cuts it to kMaxValueBytes
    bool hasValue;      // the line had an "="
    int line;           // counted from 1
  };
  struct Section {
    std::string name;
    int line;  // of its head
    std::vector<Entry> entries;
  };
  struct Line {
    int number;
    std::string_view text;  // cut at its first NUL byte, as the reader reads it
  };

  // Calls visit(Line) with each of the file's lines as the reader splits them, a
  // leading byte order mark left out.
  template <typename Visit>
  static void ForEachLine(std::string_view bytes, Visit visit);

  // The sections the lookups search, the first of each name, in file order.
  const std::vector<Section>& Sections() const { return sections_; }
  // Heads of a name seen before, with the entries under them, which no lookup reads.
  const std::vector<Section>& RepeatedSections() const { return repeated_; }
  const Section* FindSection(std::string_view name) const;
  // The entry that Find and ReadInt read, or nullptr.
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

 private:
  std::vector<Section> sections_;
  std::vector<Section> repeated_;
};

template <typename Visit>
void IniFile::ForEachLine(std::string_view bytes, Visit visit) {
  // A UTF-8 byte order mark would hide a section head on the first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  int number = 1;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const std::string_view line = bytes.substr(start, end - start);
    visit(Line{number++, line.substr(0, line.find('\0'))});
    const bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
}

}  // namespace config
