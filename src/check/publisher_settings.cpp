/*
 * Turns the publisher's settings file into the few values the check needs, and refuses it with one
 * sentence at the first mistake. ReadSection cuts the text into a map of trimmed strings;
 * ReadValues then fills in defaults and hands the values to small readers that validate and
 * convert them. A failure travels as a false result with its reason in problem, and the public
 * function puts the file's path in front. Both problem and settings must come in empty, because
 * success is judged by problem, and keys and pins are appended.
 */
#include "check/publisher_settings.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "check/console_text.h"
#include "check/key_file.h"
#include "check/local_file.h"
#include "config/signed_config.h"
#include "install/trust/publisher_pins.h"
#include "platform/ascii.h"

namespace check {
namespace {

using Values = std::map<std::string, std::string>;

constexpr char kSection[] = "release";
// What the kit's release builds with when the file leaves a value out (the DEFAULTS of
// site/publisher_settings.py, which are the build's own defaults).
constexpr char kDefaultGame[] = "18";
constexpr char kDefaultPublisher[] = "Example Game Publisher";
// Every setting the kit knows (KNOWN there): a name outside them is a mistake, which the
// release refuses too, rather than a value silently left at its default.
constexpr const char* kKnownNames[] = {
    "server",
    "game",
    "title",
    "question_title",
    "publisher",
    "icon",
    "product_name",
    "description",
    "version",
    "config_keys",
    "field_keys",
    "signing_key",
    "min_serial",
    "publisher_pins",
    "code_signing_cert",
    "code_signing_key",
    "code_signing_password_env",
    "timestamp_url",
    "verify_ca",
    "allow_unsigned_config",
    "allow_unpinned_publisher",
};

bool Fail(std::string& problem, std::string why) {
  problem = std::move(why);
  return false;
}

// A fixed list rather than isspace, which depends on the locale and is undefined for negative char
// values such as bytes of UTF-8 text can be.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Gives one part more than there are separators: "a;;b" yields a, an empty part and b, and empty
// text yields one empty part. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t end; (end = text.find(separator)) != std::string_view::npos; text.remove_prefix(end + 1)) {
    parts.push_back(text.substr(0, end));
  }
  parts.push_back(text);
  return parts;
}

// The [release] section as the kit's INI reader reads it: names in lower case, each at
// most once, values trimmed, an indented line continuing the value above it.
bool ReadSection(std::string_view text, Values& values, std::string& problem) {
  std::string section;
  bool seen = false;
  // Points at the value of the last setting read. Inserting into a std::map does not move its
  // elements, so the pointer stays good.
  std::string* continued = nullptr;
  int number = 0;
  for (std::string_view line : Split(text, '\n')) {
    ++number;
    const std::string_view content = Trimmed(line);
    const std::string where = "line " + std::to_string(number) + ": ";
    // Skipped before the continuation test, so a blank or comment line inside a continued value
    // neither joins it nor ends it. Past this point the line is not empty, which makes front()
    // valid.
    if (content.empty() || content.front() == ';' || content.front() == '#') continue;
    if (continued != nullptr && IsBlank(line.front())) {
      *continued += "\n" + std::string(content);
      continue;
    }
    continued = nullptr;
    if (content.front() == '[' && content.back() == ']') {
      section = std::string(content.substr(1, content.size() - 2));
      if (section == kSection && seen) return Fail(problem, where + "a second [release] section");
      seen = seen || section == kSection;
      continue;
    }
    // The first of either sign splits the line, so "name = a:b" gives the value a:b.
    const size_t delimiter = content.find_first_of("=:");
    if (delimiter == std::string_view::npos) return Fail(problem, where + "neither a setting nor a [section]");
    if (section.empty()) return Fail(problem, where + "a setting before any [section]");
    // Lines of other sections must still have the form of a setting, but their names and values
    // are ignored.
    if (section != kSection) continue;
    std::string name(Trimmed(content.substr(0, delimiter)));
    // Lowered before the lookup, so Game and game are one setting and giving both is a duplicate.
    for (char& c : name) c = platform::AsciiLower(c);
    if (std::find(std::begin(kKnownNames), std::end(kKnownNames), name) == std::end(kKnownNames)) {
      return Fail(problem, where + "unknown setting " + name);
    }
    if (!values.emplace(name, std::string(Trimmed(content.substr(delimiter + 1)))).second) {
      return Fail(problem, where + name + " is set twice");
    }
    continued = &values[name];
  }
  if (!seen) problem = "no [release] section";
  return seen;
}

// The fallback is for an absent name only: "game =" yields an empty string, which ReadGame then
// refuses, and not the default 18.
std::string ValueOf(const Values& values, const char* name, const char* fallback = "") {
  const auto found = values.find(name);
  return found == values.end() ? fallback : found->second;
}

// http:// or https://, a host and maybe a path, with a trailing "/" left out.
bool ReadServer(std::string server, std::string& out) {
  while (!server.empty() && server.back() == '/') server.pop_back();
  const size_t scheme = server.rfind("https://", 0) == 0 ? 8 : server.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0) return false;
  for (std::string_view part : Split(std::string_view(server).substr(scheme), '/')) {
    if (part.empty() || part.find_first_of(" \t\r\n\"\\") != std::string_view::npos) return false;
  }
  out = server;
  return true;
}

// 1 to 999999999, without a leading zero, as the release takes it.
bool ReadGame(const std::string& text, int32_t& game) {
  // Nine digits at most fit an int32_t, so std::stoi cannot overflow or throw.
  if (text.empty() || text.size() > 9 || text[0] == '0' || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  game = std::stoi(text);
  return true;
}

bool ReadSerial(const std::string& text, uint64_t& serial) {
  // Nineteen digits stay below the unsigned 64-bit limit, so std::stoull cannot throw; the next
  // test cuts the range to the signed 64-bit maximum. Leading zeros are allowed: 007 is 7.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long value = std::stoull(text);
  if (value > 9223372036854775807ULL) return false;
  serial = value;
  return true;
}

// Keeps the slash, so a name can be appended directly: site/settings.ini gives site/, and a bare
// file name gives an empty string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A drive letter is recognised by its colon alone, so C:key.pem also counts and gets no folder in
// front.
bool IsAbsolute(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Base64 keys given as such or as PEM files, ";" between them, as the build setting.
bool ReadKeys(const std::string& text, const std::string& folder, std::string& keys, std::string& problem) {
  for (std::string_view item : Split(text, ';')) {
    item = Trimmed(item);
    if (item.empty()) continue;
    std::string key(item);
    // An item beginning so is taken as the key itself; anything else is a file name, and
    // PublicKeyOfPem puts the file's key in place of the name.
    if (item.rfind("MFkw", 0) != 0) {
      const std::string path = IsAbsolute(item) ? key : folder + key;
      const FetchResult file = ReadLocalFile(path);
      std::string why;
      if (file.status != 200) return Fail(problem, "config_keys: no key file " + path);
      if (!PublicKeyOfPem(file.body, key, why)) return Fail(problem, "config_keys: " + path + " " + why);
    }
    keys += (keys.empty() ? "" : ";") + key;
  }
  std::vector<config::signed_config::PublicKey> parsed;
  std::string why;
  if (!config::signed_config::ParseKeyList(keys, parsed, why)) return Fail(problem, "config_keys: " + why);
  return true;
}

// The pins with blanks around them left out and in lower case, checked by the program's rule.
bool ReadPins(const std::string& text, std::string& pins, std::string& problem) {
  for (std::string_view item : Split(text, ';')) {
    item = Trimmed(item);
    if (item.empty()) continue;
    pins += (pins.empty() ? "" : ";") + std::string(item);
  }
  for (char& c : pins) c = platform::AsciiLower(c);
  std::vector<std::string> parsed;
  std::string why;
  if (!install::ParsePublisherPins(pins, parsed, why)) return Fail(problem, "publisher_pins: " + why);
  return true;
}

bool ReadValues(const Values& values, const std::string& folder, PublisherSettings& settings, std::string& problem) {
  if (values.count("server") == 0) {
    return Fail(problem, "no server: every address of the build and the site derives from it");
  }
  if (!ReadServer(ValueOf(values, "server"), settings.server)) {
    return Fail(problem, "server \"" + ValueOf(values, "server") + "\" is not an http:// or https:// address");
  }
  const std::string game = ValueOf(values, "game", kDefaultGame);
  if (!ReadGame(game, settings.game)) return Fail(problem, "game \"" + game + "\" is not a number from 1 to 999999999");
  const std::string serial = ValueOf(values, "min_serial", "0");
  if (!ReadSerial(serial, settings.minimumSerial)) {
    return Fail(problem, "min_serial \"" + serial + "\" is not a number from 0 to 9223372036854775807");
  }
  const std::string publisher = ValueOf(values, "publisher", kDefaultPublisher);
  if (!GbkFromUtf8(publisher, settings.publisher)) {
    return Fail(problem, "publisher is not UTF-8 text that GBK can write");
  }
  return ReadKeys(ValueOf(values, "config_keys"), folder, settings.configKeys, problem) &&
         ReadPins(ValueOf(values, "publisher_pins"), settings.publisherPins, problem);
}

}  // namespace

bool ReadPublisherSettings(const std::string& path, PublisherSettings& settings, std::string& problem) {
  const FetchResult file = ReadLocalFile(path);
  Values values;
  if (file.status != 200) {
    problem = file.status == 404 ? "there is no such file" : file.failure;
  } else if (file.body.size() >= kMaxFetchBytes) {
    // ReadLocalFile returns at most kMaxFetchBytes, so a body of that size may be only the start
    // of the file.
    problem = "the file is far too large for a settings file";
  } else if (ReadSection(file.body, values, problem)) {
    // The result can be ignored, since each failure inside also sets problem, which decides below.
    ReadValues(values, FolderOf(path), settings, problem);
  }
  if (!problem.empty()) problem = path + ": " + problem;
  return problem.empty();
}

}  // namespace check
