// A small INI reader with the semantics the configuration needs:
//  - "[name]" opens a section (the name runs to the last "]"; a line without "]"
//    is no head); section and key names match ASCII case-insensitively;
//  - "key=value": the key is the text before the first "=", the value the text
//    after it, both without surrounding blanks (space, tab, \v, \f); quotes are kept;
//  - the first occurrence of a key in a section wins; only the first section of
//    a name counts (the lines under a repeated head are never found);
//  - lines that begin with ";" are comments; CR LF, LF and CR end lines;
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

class IniFile {
 public:
  static constexpr size_t kMaxValueBytes = 4095;     // a read value is cut to this
  static constexpr size_t kMaxSectionBytes = 32767;  // the whole section text, see SectionLines
  // A configuration file is a few kilobytes; only this much of a file is read, so a
  // server sending gigabytes cannot exhaust the program's memory.
  static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;

  static IniFile FromBytes(std::string_view bytes);
  // A missing or unreadable file gives an empty IniFile; beyond kMaxFileBytes the
  // file's text is not read.
  static IniFile FromPath(const char* path);

  // The value of `key`, cut to kMaxValueBytes; nothing when the key is absent.
  // A line without "=" names no key.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // The value, or `fallback` when the key is absent; a present empty value is empty.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // A present key reads its leading decimal number (see ReadLeadingInt), so an
  // empty or non-numeric value reads as 0; an absent key gives `fallback`.
  int32_t ReadInt(std::string_view section, std::string_view key, int32_t fallback) const;

  // The section's entries in file order, each "key=value" (or "key" for a line
  // without "="), comments and blank lines left out. As the platform, the lines
  // with a NUL after each and one more at the end fit into kMaxSectionBytes; a
  // line that does not fit whole is left out with everything after it.
  std::vector<std::string> SectionLines(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
    bool hasValue;  // the line had an "="
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  const Section* FindSection(std::string_view name) const;
  const Entry* FindEntry(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};
