#include "check/value_check.h"

#include "check/closest_name.h"
#include "check/entry_values.h"
#include "config/number_text.h"
#include "config/template_format.h"
#include "config/version.h"
#include "platform/ascii.h"

namespace check {
namespace {

ValueFault Error(const char* kind, std::string message) { return {Severity::kError, kind, std::move(message)}; }
ValueFault Warning(const char* kind, std::string message) { return {Severity::kWarning, kind, std::move(message)}; }

void CheckPictureAddress(const std::string& value, ValueFaults& faults) {
  if (value.empty()) return;
  if (!IsWebAddress(value)) {
    faults.push_back(
        Error("address", Quoted(value) + " is not an http:// or https:// address: the picture cannot be fetched."));
    return;
  }
  const std::string_view extension = PictureExtension(value);
  if (HasPictureDecoder(extension)) return;
  faults.push_back(Error(
      "picture-type",
      (extension.empty() ? std::string("the address has no extension") : "the address ends in " + Quoted(extension)) +
          ", which no decoder of the program reads: the picture is fetched and never shown; "
          "use an address ending in .jpg, .jpeg or .png."));
}

void CheckWebAddress(const std::string& value, ValueFaults& faults) {
  if (value.empty() || IsOpenableWebAddress(value)) return;
  faults.push_back(Error("address", Quoted(value) +
                                        (IsWebAddress(value) ? " holds a double quote or a control character"
                                                             : " is not an http:// or https:// address") +
                                        ": the program does not open it."));
}

void CheckColor(const std::string& value, ValueFaults& faults) {
  if (value.empty() || IsColorText(value)) return;
  faults.push_back(Warning("color", Quoted(value) + " is not a colour of the form #RRGGBB: it is read as " +
                                        ColorTextOf(config::ColorFromText(value)) + "."));
}

void CheckInteger(const std::string& value, ValueFaults& faults) {
  if (IsPlainInteger(value)) return;
  faults.push_back(Warning("number", Quoted(value) + " is not a whole number: it is read as " +
                                         std::to_string(config::ReadLeadingInt(value)) + "."));
}

const char* ConversionFor(config::TemplateArg::Kind kind) {
  return kind == config::TemplateArg::Kind::kText ? "%s" : "%d";
}

// Joins the arguments in the order conversions take them: three become "a (%s), b (%d) and then c
// (%d)", and an empty list gives an empty text.
std::string ArgumentList(const std::vector<TemplateArgument>& arguments) {
  std::string list;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) list += i + 1 == arguments.size() ? " and then " : ", ";
    list += arguments[i].what + " (" + ConversionFor(arguments[i].kind) + ")";
  }
  return list;
}

void CheckStrayPercent(const std::string& value, const config::TemplateConversion& conversion, ValueFaults& faults) {
  const size_t after = conversion.offset + conversion.text.size();
  faults.push_back(
      Warning("template", after < value.size()
                              ? "the % before " + Quoted(value.substr(after, 1)) +
                                    " starts no conversion, so the program drops it; write %% for a percent sign."
                              : "a % at the end prints nothing; write %% for a percent sign."));
}

// Each conversion that reads takes the next argument, a mismatched one included.
void CheckTemplate(const std::string& value, const std::vector<TemplateArgument>& arguments, ValueFaults& faults) {
  size_t next = 0;
  for (const config::TemplateConversion& conversion : config::TemplateConversions(value)) {
    if (!conversion.readsArgument) {
      CheckStrayPercent(value, conversion, faults);
      continue;
    }
    const std::string written = Quoted(conversion.text);
    const size_t index = next++;
    if (index >= arguments.size()) {
      faults.push_back(Error("template", written + " asks for value " + std::to_string(index + 1) +
                                             ", and the program gives only " + ArgumentList(arguments) +
                                             ": it is shown as written."));
    } else if (!conversion.wants) {
      faults.push_back(Error("template", written + " asks for a kind of value the program never gives (" +
                                             arguments[index].what + " goes there): it is shown as written."));
    } else if (*conversion.wants != arguments[index].kind) {
      faults.push_back(Error("template", written + " receives " + arguments[index].what +
                                             ", which it cannot show: it is shown as written; use " +
                                             ConversionFor(arguments[index].kind) + "."));
    }
  }
}

void CheckLatest(const std::string& value, ValueFaults& faults) {
  if (IsFourPartVersion(value)) return;
  const std::string readAs = config::VersionText(config::ParseVersion(value));
  faults.push_back(Error(
      "version", Quoted(value) + " is not a version of four numbers a.b.c.d (each 0 to 65535): it is read as " +
                     readAs + (readAs == value ? "." : ", so installed copies are compared with " + readAs + ".")));
}

// The installed version is written as four numbers without leading zeros; an entry
// named otherwise never equals it.
void CheckVersionName(std::string_view name, ValueFaults& faults) {
  const std::string readAs = config::VersionText(config::ParseVersion(name));
  if (readAs == name) return;
  faults.push_back(Error("version",
                         "the program names an installed version by four numbers without leading zeros, "
                         "such as " +
                             readAs + ", and never as " + Quoted(name) + ": this entry matches no installed copy."));
}

void CheckLevel(const std::string& value, ValueFaults& faults) {
  const int32_t level = config::ReadLeadingInt(value);
  const bool plain = IsPlainInteger(value);
  if (plain && level >= 0 && level <= 2) return;
  faults.push_back(
      Error("force-level",
            !plain ? Quoted(value) + " is not a force level 0, 1 or 2: it is read as " + std::to_string(level) + "."
                   : "force level " + std::to_string(level) + " is outside 0 to 2: it acts as " +
                         (level < 0 ? "0." : "2 (uninstall first).")));
}

std::string UnknownEntrySentence(std::string_view name) {
  if (name.empty()) return "an entry without a name is never looked up.";
  const std::string closest = ClosestName(name, {config::kLatestEntry, config::kInstallerUrlEntry});
  if (!closest.empty()) return "the program knows no such entry; did you mean " + closest + "?";
  if (FindUiKey(name) != nullptr) return "the program knows no such entry here; it belongs in [ui].";
  return "is neither latest, url, 0 nor a version, so the program never looks it up.";
}

}  // namespace

ValueFaults CheckUiValue(const config::UiKey& key, const std::string& value) {
  ValueFaults faults;
  switch (key.role) {
    case config::UiRole::kPicture:
      CheckPictureAddress(value, faults);
      break;
    case config::UiRole::kWebAddress:
      CheckWebAddress(value, faults);
      break;
    case config::UiRole::kColor:
      CheckColor(value, faults);
      break;
    case config::UiRole::kRateTemplate:
    case config::UiRole::kTitleTemplate:
      CheckTemplate(value, TemplateArgumentsOf(key.role), faults);
      break;
    case config::UiRole::kInteger:
      CheckInteger(value, faults);
      break;
    case config::UiRole::kText:
    case config::UiRole::kUnfetchedPicture:
      break;
  }
  return faults;
}

ValueFaults CheckForceUpdateEntry(std::string_view name, const std::string& value) {
  ValueFaults faults;
  if (platform::EqualsIgnoringAsciiCase(name, config::kLatestEntry)) {
    CheckLatest(value, faults);
  } else if (platform::EqualsIgnoringAsciiCase(name, config::kInstallerUrlEntry)) {
    if (!IsWebAddress(value)) {
      faults.push_back(Error(
          "address", Quoted(value) + " is not an http:// or https:// address: the installer cannot be downloaded."));
    }
  } else if (name == config::kAnyVersionEntry) {
    CheckLevel(value, faults);
  } else if (IsForceUpdateName(name)) {
    CheckVersionName(name, faults);
    CheckLevel(value, faults);
  } else {
    faults.push_back(Warning("unknown-key", UnknownEntrySentence(name)));
  }
  return faults;
}

bool IsWebAddress(std::string_view address) {
  return platform::StartsWithIgnoringAsciiCase(address, "http://") ||
         platform::StartsWithIgnoringAsciiCase(address, "https://");
}

}  // namespace check
