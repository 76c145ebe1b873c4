/*
 * Checks one configuration file by itself and returns findings tied to its lines. The raw bytes
 * are looked at first, then the section heads, then the entries of the two sections the program
 * reads. Each check follows the reader's own rules, such as first occurrence wins and overlong
 * values are cut, so that the value judged is the one the program would use. The checks share just
 * the file and the list of findings.
 */
#include "check/config_check.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/closest_name.h"
#include "check/entry_values.h"
#include "check/value_check.h"
#include "config/configuration.h"
#include "platform/ascii.h"
#include "platform/gbk_text.h"

namespace check {
namespace {

class FileChecker {
 public:
  explicit FileChecker(const ConfigFile& file) : file_(file) {}

  // Call it once: the findings are moved out at the end. A section that is absent is skipped
  // without a finding.
  Findings Run() {
    CheckBytes();
    CheckSections();
    if (const config::IniFile::Section* ui = file_.ini.FindSection(config::kUiSection)) CheckUi(*ui);
    if (const config::IniFile::Section* force = file_.ini.FindSection(config::kForceUpdateSection))
      CheckForceUpdate(*force);
    return std::move(findings_);
  }

 private:
  void Add(Severity severity, const char* kind, int line, std::string key, std::string message) {
    findings_.push_back(Finding{severity, kind, file_.name, line, std::move(key), std::move(message)});
  }

  // ---- the bytes -------------------------------------------------------------------
  // Bytes that are not GBK matter where the program shows them: in the [ui] values it
  // reads. Elsewhere (comments, sections and keys it never reads) they only hint that the
  // file was saved in another encoding.
  void CheckBytes() {
    // Worked out once, before the walk over the lines, because it decides whether a bad byte is an
    // error or a warning.
    const std::unordered_set<int> shown = ShownLines();
    config::IniFile::ForEachLine(file_.bytes, [&](const config::IniFile::Line& line) {
      const size_t invalid = platform::FindInvalidGbk(line.text);
      const bool utf8 = LooksLikeUtf8Text(line.text);
      if (invalid != std::string_view::npos) {
        // Room for "0x", two hex digits and the closing zero. The cast to unsigned char keeps a
        // byte such as 0xE4 from being widened as a negative number.
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line.text[invalid]));
        // The column counts bytes from 1, not characters, so a two-byte GBK character before it
        // takes up two.
        const std::string what =
            std::string("byte ") + byte + " at column " + std::to_string(invalid + 1) + " is not GBK";
        if (shown.count(line.number) == 0) {
          Add(Severity::kWarning, "gbk", line.number, "",
              what + ", in a line whose text the program never shows; is the file saved as GBK?");
        } else {
          Add(Severity::kError, "gbk", line.number, "",
              what + (utf8 ? ": the line is UTF-8, and the program reads GBK; save the file as GBK."
                           : ": the program shows it as a wrong character or none."));
        }
      } else if (utf8) {
        // Reached when the bytes happen to be valid GBK too, so there is no bad byte to point at,
        // just the likely wrong encoding.
        Add(Severity::kWarning, "utf8", line.number, "",
            "the line reads as UTF-8 text, and the program reads GBK: it would show other characters; "
            "save the file as GBK.");
      }
    });
  }

  // The lines of the [ui] entries whose values the program reads.
  std::unordered_set<int> ShownLines() const {
    std::unordered_set<int> lines;
    const config::IniFile::Section* ui = file_.ini.FindSection(config::kUiSection);
    if (ui == nullptr) return lines;
    std::unordered_set<std::string> seen;
    for (const config::IniFile::Entry& entry : ui->entries) {
      // The insert stands last so that a line without "=" or with an unknown key does not use up
      // the name. A repeated key adds no second line, since its value is never read.
      if (entry.hasValue && FindUiKey(entry.key) != nullptr && seen.insert(platform::AsciiLowered(entry.key)).second) {
        lines.insert(entry.line);
      }
    }
    return lines;
  }

  // ---- sections --------------------------------------------------------------------
  void CheckSections() {
    for (const config::IniFile::Section& repeated : file_.ini.RepeatedSections()) {
      const config::IniFile::Section* first = file_.ini.FindSection(repeated.name);
      // Repeats of sections the program does not read make no difference, so they are passed over.
      if (!IsReadSection(repeated.name) || first == nullptr) continue;
      Add(Severity::kWarning, "duplicate", repeated.line, "[" + repeated.name + "]",
          "the section appears again; the program reads only the first [" + first->name + "], at line " +
              std::to_string(first->line) + ", so the " + std::to_string(repeated.entries.size()) +
              " entries under this head are never read.");
    }
    for (const config::IniFile::Section& section : file_.ini.Sections()) {
      if (IsReadSection(section.name)) continue;
      // An unread section is reported only if its name is close to one of the two: "[uii]" is one
      // edit from "[ui]" and gets the hint, while a name far from both passes without a finding.
      const std::string closest = ClosestName(section.name, {config::kUiSection, config::kForceUpdateSection});
      if (closest.empty()) continue;
      Add(Severity::kWarning, "unknown-section", section.line, "[" + section.name + "]",
          "the program reads no section of this name, so its entries do nothing; did you mean [" + closest + "]?");
    }
  }

  static bool IsReadSection(std::string_view name) {
    return platform::EqualsIgnoringAsciiCase(name, config::kUiSection) ||
           platform::EqualsIgnoringAsciiCase(name, config::kForceUpdateSection);
  }

  // Reports the later occurrences of a name; true for the first, whose value is read.
  bool IsFirstOccurrence(std::unordered_map<std::string, int>& seen, std::string_view section,
                         const config::IniFile::Entry& entry) {
    const auto [first, inserted] = seen.emplace(platform::AsciiLowered(entry.key), entry.line);
    if (inserted) return true;
    Add(Severity::kWarning, "duplicate", entry.line, KeyLabel(section, entry.key),
        "the key is set again; the program reads the first, at line " + std::to_string(first->second) +
            ", and never this one.");
    return false;
  }

  void CheckCut(std::string_view section, const config::IniFile::Entry& entry) {
    // A value of exactly the limit is read whole and gives no finding.
    if (entry.value.size() <= config::IniFile::kMaxValueBytes) return;
    Add(Severity::kError, "cut", entry.line, KeyLabel(section, entry.key),
        "the value has " + std::to_string(entry.value.size()) + " bytes and the program reads only the first " +
            std::to_string(config::IniFile::kMaxValueBytes) + ".");
  }

  // ---- [ui] ------------------------------------------------------------------------
  void CheckUi(const config::IniFile::Section& ui) {
    std::unordered_map<std::string, int> seen;
    for (const config::IniFile::Entry& entry : ui.entries) {
      const std::string label = KeyLabel(ui.name, entry.key);
      // Tested before the duplicate check, so a line without "=" does not make a later, proper
      // entry look like a repeat.
      if (!entry.hasValue) {
        Add(Severity::kWarning, "not-an-entry", entry.line, label, "the line has no \"=\", so it sets nothing.");
        continue;
      }
      // An unknown key is reported at each place it appears, and never as a duplicate.
      const config::UiKey* key = FindUiKey(entry.key);
      if (key == nullptr) {
        Add(Severity::kWarning, "unknown-key", entry.line, label, UnknownUiKeySentence(entry.key));
        continue;
      }
      if (!IsFirstOccurrence(seen, ui.name, entry)) continue;
      CheckCut(ui.name, entry);
      // The value is cut to the length the program reads before it is judged, so faults past the
      // cut are not reported.
      AddFaults(CheckUiValue(*key, entry.value.substr(0, config::IniFile::kMaxValueBytes)), entry.line, label);
    }
  }

  static std::string UnknownUiKeySentence(std::string_view name) {
    // A near match among the [ui] keys comes first; the hint about [forceupdate] is given when
    // there is none.
    const std::string closest = ClosestName(name, UiKeyNames());
    if (!closest.empty()) return "the program knows no such key, so it does nothing; did you mean " + closest + "?";
    if (IsForceUpdateName(name)) {
      return "the program knows no such key in [ui]; it belongs in [forceupdate].";
    }
    return "the program knows no such key, so it does nothing.";
  }

  void AddFaults(const ValueFaults& faults, int line, const std::string& label) {
    for (const ValueFault& fault : faults) Add(fault.severity, fault.kind, line, label, fault.message);
  }

  // ---- [forceupdate] ---------------------------------------------------------------
  void CheckForceUpdate(const config::IniFile::Section& force) {
    // Past the section cap the program sees none of the entries.
    const size_t read = file_.ini.SectionLines(force.name).size();
    // SectionLines gives the entries that fit under the cap. With 40 entries and 37 read, the
    // finding is placed at entries[37] and counts 40 - 37 - 1 = 2 more after it.
    if (read < force.entries.size()) {
      const config::IniFile::Entry& cut = force.entries[read];
      Add(Severity::kError, "cut", cut.line, KeyLabel(force.name, cut.key),
          "the section passes the reader's " + std::to_string(config::IniFile::kMaxSectionBytes) +
              " bytes here: this entry and the " + std::to_string(force.entries.size() - read - 1) +
              " after it are never read.");
    }
    std::unordered_map<std::string, int> seen;
    // Stops at the entries that are read, so those past the cap get no findings of their own
    // beyond the one above.
    for (size_t i = 0; i < read; ++i) {
      const config::IniFile::Entry& entry = force.entries[i];
      // Unlike in [ui], a line without "=" counts as an occurrence here, because it has a value.
      if (!IsFirstOccurrence(seen, force.name, entry)) continue;
      CheckCut(force.name, entry);
      // The value is read by the entry's name; a line without "=" reads as "1".
      const std::string value = entry.hasValue ? entry.value.substr(0, config::IniFile::kMaxValueBytes) : "1";
      AddFaults(CheckForceUpdateEntry(entry.key, value), entry.line, KeyLabel(force.name, entry.key));
    }
  }

  // Held by reference, so the file must outlive the checker; CheckConfigFile sees to that by using
  // a temporary.
  const ConfigFile& file_;
  Findings findings_;
};

}  // namespace

Findings CheckConfigFile(const ConfigFile& file) { return FileChecker(file).Run(); }

}  // namespace check
