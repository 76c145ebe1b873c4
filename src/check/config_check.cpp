#include "check/config_check.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/closest_name.h"
#include "check/entry_values.h"
#include "config/ascii_case.h"
#include "config/configuration.h"
#include "config/gbk_text.h"
#include "config/number_text.h"
#include "config/template_format.h"
#include "config/version.h"

namespace check {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

class FileChecker {
 public:
  explicit FileChecker(const ConfigFile& file) : file_(file) {}

  Findings Run() {
    CheckBytes();
    CheckSections();
    if (const IniFile::Section* ui = file_.ini.FindSection(kUiSection)) CheckUi(*ui);
    if (const IniFile::Section* force = file_.ini.FindSection(kForceUpdateSection)) CheckForceUpdate(*force);
    return std::move(findings_);
  }

 private:
  void Add(Severity severity, const char* kind, int line, std::string key, std::string message) {
    findings_.push_back(Finding{severity, kind, file_.name, line, std::move(key), std::move(message)});
  }

  // ---- the bytes -------------------------------------------------------------------
  void CheckBytes() {
    int lastLine = 0;
    IniFile::ForEachLine(file_.bytes, [&](const IniFile::Line& line) {
      lastLine = line.number;
      const size_t invalid = FindInvalidGbk(line.text);
      const bool utf8 = LooksLikeUtf8Text(line.text);
      if (invalid != std::string_view::npos) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line.text[invalid]));
        Add(Severity::kError, "gbk", line.number, "",
            std::string("byte ") + byte + " at column " + std::to_string(invalid + 1) + " is not GBK" +
                (utf8 ? ": the line is UTF-8, and the program reads GBK; save the file as GBK."
                      : ": the program shows it as a wrong character or none."));
      } else if (utf8) {
        Add(Severity::kWarning, "utf8", line.number, "",
            "the line reads as UTF-8 text, and the program reads GBK: it would show other characters; "
            "save the file as GBK.");
      }
    });
    if (file_.receivedBytes > file_.bytes.size()) {
      Add(Severity::kError, "cut", lastLine, "",
          "the file has " + std::to_string(file_.receivedBytes) + " bytes and the program reads only the first " +
              std::to_string(IniFile::kMaxFileBytes) + ", which end in this line: nothing after it is read.");
    }
  }

  // ---- sections --------------------------------------------------------------------
  void CheckSections() {
    for (const IniFile::Section& repeated : file_.ini.RepeatedSections()) {
      const IniFile::Section* first = file_.ini.FindSection(repeated.name);
      if (!IsReadSection(repeated.name) || first == nullptr) continue;
      Add(Severity::kWarning, "duplicate", repeated.line, "[" + repeated.name + "]",
          "the section appears again; the program reads only the first [" + first->name + "], at line " +
              std::to_string(first->line) + ", so the " + std::to_string(repeated.entries.size()) +
              " entries under this head are never read.");
    }
    for (const IniFile::Section& section : file_.ini.Sections()) {
      if (IsReadSection(section.name)) continue;
      const std::string closest = ClosestName(section.name, {kUiSection, kForceUpdateSection});
      if (closest.empty()) continue;
      Add(Severity::kWarning, "unknown-section", section.line, "[" + section.name + "]",
          "the program reads no section of this name, so its entries do nothing; did you mean [" + closest + "]?");
    }
  }

  static bool IsReadSection(std::string_view name) {
    return EqualsIgnoringAsciiCase(name, kUiSection) || EqualsIgnoringAsciiCase(name, kForceUpdateSection);
  }

  // Reports the later occurrences of a name; true for the first, whose value is read.
  bool IsFirstOccurrence(std::unordered_map<std::string, int>& seen, std::string_view section,
                         const IniFile::Entry& entry) {
    const auto [first, inserted] = seen.emplace(Lower(entry.key), entry.line);
    if (inserted) return true;
    Add(Severity::kWarning, "duplicate", entry.line, KeyLabel(section, entry.key),
        "the key is set again; the program reads the first, at line " + std::to_string(first->second) +
            ", and never this one.");
    return false;
  }

  void CheckCut(std::string_view section, const IniFile::Entry& entry) {
    if (entry.value.size() <= IniFile::kMaxValueBytes) return;
    Add(Severity::kError, "cut", entry.line, KeyLabel(section, entry.key),
        "the value has " + std::to_string(entry.value.size()) + " bytes and the program reads only the first " +
            std::to_string(IniFile::kMaxValueBytes) + ".");
  }

  // ---- [ui] ------------------------------------------------------------------------
  void CheckUi(const IniFile::Section& ui) {
    std::unordered_map<std::string, int> seen;
    for (const IniFile::Entry& entry : ui.entries) {
      const std::string label = KeyLabel(ui.name, entry.key);
      if (!entry.hasValue) {
        Add(Severity::kWarning, "not-an-entry", entry.line, label, "the line has no \"=\", so it sets nothing.");
        continue;
      }
      const UiKey* key = FindUiKey(entry.key);
      if (key == nullptr) {
        Add(Severity::kWarning, "unknown-key", entry.line, label, UnknownUiKeySentence(entry.key));
        continue;
      }
      if (!IsFirstOccurrence(seen, ui.name, entry)) continue;
      CheckCut(ui.name, entry);
      CheckUiValue(*key, entry, label);
    }
  }

  static std::string UnknownUiKeySentence(std::string_view name) {
    const std::string closest = ClosestName(name, UiKeyNames());
    if (!closest.empty()) return "the program knows no such key, so it does nothing; did you mean " + closest + "?";
    if (IsForceUpdateName(name)) {
      return "the program knows no such key in [ui]; it belongs in [forceupdate].";
    }
    return "the program knows no such key, so it does nothing.";
  }

  void CheckUiValue(const UiKey& key, const IniFile::Entry& entry, const std::string& label) {
    const std::string value = entry.value.substr(0, IniFile::kMaxValueBytes);
    switch (RoleOf(key)) {
      case ValueRole::kPicture: CheckPictureAddress(value, entry.line, label); break;
      case ValueRole::kWebAddress: CheckWebAddress(value, entry.line, label); break;
      case ValueRole::kColor: CheckColor(value, entry.line, label); break;
      case ValueRole::kTemplate: CheckTemplate(value, TemplateArgumentsOf(key), entry.line, label); break;
      case ValueRole::kInteger: CheckInteger(value, entry.line, label); break;
      case ValueRole::kText: break;
    }
  }

  void CheckPictureAddress(const std::string& value, int line, const std::string& label) {
    if (value.empty()) return;
    if (!IsWebAddress(value)) {
      Add(Severity::kError, "address", line, label,
          Quoted(value) + " is not an http:// or https:// address: the picture cannot be fetched.");
      return;
    }
    const std::string_view extension = PictureExtension(value);
    if (HasPictureDecoder(extension)) return;
    Add(Severity::kError, "picture-type", line, label,
        (extension.empty() ? std::string("the address has no extension")
                           : "the address ends in " + Quoted(extension)) +
            ", which no decoder of the program reads: the picture is fetched and never shown; "
            "use an address ending in .jpg, .jpeg or .png.");
  }

  void CheckWebAddress(const std::string& value, int line, const std::string& label) {
    if (value.empty() || IsOpenableWebAddress(value)) return;
    Add(Severity::kError, "address", line, label,
        IsWebAddress(value) ? Quoted(value) + " holds a double quote or a control character: the program does not open it."
                            : Quoted(value) + " is not an http:// or https:// address: the program does not open it.");
  }

  void CheckColor(const std::string& value, int line, const std::string& label) {
    if (value.empty() || IsColorText(value)) return;
    Add(Severity::kWarning, "color", line, label,
        Quoted(value) + " is not a colour of the form #RRGGBB: it is read as " + ColorTextOf(ColorFromText(value)) +
            ".");
  }

  void CheckInteger(const std::string& value, int line, const std::string& label) {
    if (IsPlainInteger(value)) return;
    Add(Severity::kWarning, "number", line, label,
        Quoted(value) + " is not a whole number: it is read as " + std::to_string(ReadLeadingInt(value)) + ".");
  }

  void CheckTemplate(const std::string& value, const std::vector<TemplateArgument>& arguments, int line,
                     const std::string& label) {
    size_t next = 0;
    for (const TemplateConversion& conversion : TemplateConversions(value)) {
      const std::string written = Quoted(conversion.text);
      if (!conversion.readsArgument) {
        const size_t after = conversion.offset + conversion.text.size();
        Add(Severity::kWarning, "template", line, label,
            after < value.size()
                ? "the % before " + Quoted(value.substr(after, 1)) + " starts no conversion, so the program drops it; "
                                                                      "write %% for a percent sign."
                : "a % at the end prints nothing; write %% for a percent sign.");
        continue;
      }
      const size_t index = next++;
      if (index >= arguments.size()) {
        Add(Severity::kError, "template", line, label,
            written + " asks for value " + std::to_string(index + 1) + ", and the program gives only " +
                ArgumentList(arguments) + ": it is shown as written.");
      } else if (!conversion.wants) {
        Add(Severity::kError, "template", line, label,
            written + " asks for a kind of value the program never gives (" + arguments[index].what +
                " goes there): it is shown as written.");
      } else if (*conversion.wants != arguments[index].kind) {
        Add(Severity::kError, "template", line, label,
            written + " receives " + arguments[index].what + ", which it cannot show: it is shown as written; use " +
                (arguments[index].kind == TemplateArg::Kind::kText ? "%s." : "%d."));
      }
    }
  }

  static std::string ArgumentList(const std::vector<TemplateArgument>& arguments) {
    std::string list;
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i > 0) list += i + 1 == arguments.size() ? " and then " : ", ";
      list += arguments[i].what + " (" + (arguments[i].kind == TemplateArg::Kind::kText ? "%s" : "%d") + ")";
    }
    return list;
  }

  // ---- [forceupdate] ---------------------------------------------------------------
  void CheckForceUpdate(const IniFile::Section& force) {
    // Past the section cap the program sees none of the entries.
    const size_t read = file_.ini.SectionLines(force.name).size();
    if (read < force.entries.size()) {
      const IniFile::Entry& cut = force.entries[read];
      Add(Severity::kError, "cut", cut.line, KeyLabel(force.name, cut.key),
          "the section passes the reader's " + std::to_string(IniFile::kMaxSectionBytes) +
              " bytes here: this entry and the " + std::to_string(force.entries.size() - read - 1) +
              " after it are never read.");
    }
    std::unordered_map<std::string, int> seen;
    for (size_t i = 0; i < read; ++i) {
      const IniFile::Entry& entry = force.entries[i];
      if (!IsFirstOccurrence(seen, force.name, entry)) continue;
      CheckCut(force.name, entry);
      CheckForceEntry(entry, KeyLabel(force.name, entry.key));
    }
  }

  void CheckForceEntry(const IniFile::Entry& entry, const std::string& label) {
    // The value is read by the entry's name; a line without "=" reads as "1".
    const std::string value = entry.hasValue ? entry.value.substr(0, IniFile::kMaxValueBytes) : "1";
    const std::string_view name = entry.key;
    if (EqualsIgnoringAsciiCase(name, kLatestEntry)) {
      CheckLatest(value, entry.line, label);
    } else if (EqualsIgnoringAsciiCase(name, kInstallerUrlEntry)) {
      if (!IsWebAddress(value)) {
        Add(Severity::kError, "address", entry.line, label,
            Quoted(value) + " is not an http:// or https:// address: the installer cannot be downloaded.");
      }
    } else if (name == kAnyVersionEntry) {
      CheckLevel(value, entry.line, label);
    } else if (IsForceUpdateName(name)) {
      CheckVersionName(name, entry.line, label);
      CheckLevel(value, entry.line, label);
    } else {
      const std::string closest = ClosestName(name, {kLatestEntry, kInstallerUrlEntry});
      Add(Severity::kWarning, "unknown-key", entry.line, label,
          name.empty()                     ? std::string("an entry without a name is never looked up.")
          : !closest.empty()               ? "the program knows no such entry; did you mean " + closest + "?"
          : FindUiKey(name) != nullptr     ? std::string("the program knows no such entry here; it belongs in [ui].")
                                           : std::string("is neither latest, url, 0 nor a version, so the program "
                                                         "never looks it up."));
    }
  }

  void CheckLatest(const std::string& value, int line, const std::string& label) {
    const std::string readAs = VersionText(ParseVersion(value));
    if (IsFourPartVersion(value)) return;
    Add(Severity::kError, "version", line, label,
        Quoted(value) + " is not a version of four numbers a.b.c.d (each 0 to 65535): it is read as " + readAs +
            (readAs == value ? "." : ", so installed copies are compared with " + readAs + "."));
  }

  void CheckVersionName(std::string_view name, int line, const std::string& label) {
    const std::string readAs = VersionText(ParseVersion(name));
    if (readAs == name) return;
    Add(Severity::kError, "version", line, label,
        "the program names an installed version by four numbers without leading zeros, such as " + readAs +
            ", and never as " + Quoted(name) + ": this entry matches no installed copy.");
  }

  void CheckLevel(const std::string& value, int line, const std::string& label) {
    const int32_t level = ReadLeadingInt(value);
    const bool plain = IsPlainInteger(value);
    if (plain && level >= 0 && level <= 2) return;
    Add(Severity::kError, "force-level", line, label,
        !plain ? Quoted(value) + " is not a force level 0, 1 or 2: it is read as " + std::to_string(level) + "."
               : "force level " + std::to_string(level) + " is outside 0 to 2: it acts as " +
                     (level < 0 ? "0." : "2 (uninstall first)."));
  }

  const ConfigFile& file_;
  Findings findings_;
};

}  // namespace

bool IsWebAddress(std::string_view address) {
  return StartsWithIgnoringAsciiCase(address, "http://") || StartsWithIgnoringAsciiCase(address, "https://");
}

Findings CheckConfigFile(const ConfigFile& file) { return FileChecker(file).Run(); }

}  // namespace check
