// Everything the publisher's configuration files tell one run: skin pictures,
// window texts, colours and positions, and the force-update entries with the
// decisions drawn from them. Filled at start-up, read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/vouched_pictures.h"

namespace config {

// "#RRGGBB" as a packed colour 0x00BBGGRR; a text without the leading "#" is white.
uint32_t ColorFromText(std::string_view text);

// The two sections read, and the entries of "forceupdate" that are not version texts.
inline constexpr char kUiSection[] = "ui";
inline constexpr char kForceUpdateSection[] = "forceupdate";
inline constexpr char kLatestEntry[] = "latest";
inline constexpr char kInstallerUrlEntry[] = "url";
inline constexpr char kAnyVersionEntry[] = "0";  // every version without an entry of its own

class IniFile;

class Configuration {
 public:
  Configuration();  // the built-in initial values

  // Reads the bytes of one configuration file over the current values: keys the file
  // does not name keep their value.
  void LoadFromIniBytes(std::string_view bytes);

  // Value of the force-update entry `name` (ASCII case-insensitive), if any.
  [[nodiscard]] std::optional<std::string_view> FindForceEntry(std::string_view name) const;

  std::string InstallerUrl() const;                       // entry "url", else the built-in address
  std::string InstallerUrlOr(std::string builtIn) const;  // entry "url", else `builtIn`
  [[nodiscard]] bool IsLatest(const std::string& installedVersion) const;
  int32_t ForceLevel(const std::string& installedVersion) const;
  [[nodiscard]] bool IsForcedUpdate(const std::string& installedVersion) const;  // level >= 1
  [[nodiscard]] bool MustUninstall(const std::string& installedVersion) const;   // level >= 2

  // Not a key: the game whose file is read and whose task is handed over, the build's
  // own unless the program's signature is tagged for another.
  int32_t servedGame;
  // Section "forceupdate" as "name=value" lines; every other field is named
  // exactly after its key in section "ui".
  std::vector<std::string> forceUpdateList;
  // Which pictures may be fetched and decoded: in a keyed build, those the accepted
  // signed files vouch for.
  VouchedPictures vouchedPictures;
  std::string headerImg;
  std::string headerurl;
  std::string backgroundImg;
  std::string backgroundMask;
  std::string closeImg;
  std::string minimizeImg;
  std::string cancel;
  std::string progress;  // template: a rate text, then whole seconds left
  std::string caption;
  std::string webLink1URL;
  std::string webLink1Text;
  std::string webLink1Color;
  std::string webLink2URL;
  std::string webLink2Text;
  std::string webLink2Color;
  std::string descriptionColor;
  std::string CaptionColor;
  std::string ProgressColor;
  std::string description;  // template: the game's title
  std::string gameTitle;    // empty: the build's title
  std::string failureText;  // the description line once every attempt has failed
  int32_t imgHeaderX = 0;
  int32_t imgHeaderY = 0;
  int32_t imgCloseX = 0;
  int32_t imgCloseY = 0;
  int32_t captionX = 0;
  int32_t captionY = 0;
  int32_t webLink1X = 0;
  int32_t webLink1Y = 0;
  int32_t webLink2X = 0;
  int32_t webLink2Y = 0;
  int32_t closeX = 0;
  int32_t closeY = 0;
  int32_t closeW = 0;
  int32_t closeH = 0;
  int32_t minimizeX = 0;
  int32_t minimizeY = 0;
  int32_t minimizeW = 0;
  int32_t minimizeH = 0;

 private:
  void Load(const IniFile& ini);
  void SetForceEntry(const std::string& name, const std::string& value);
};

// What the program does with a value of section "ui". It stands beside each key, so the
// check judges every key by its use and a new key cannot go unchecked.
enum class UiRole : uint8_t {
  kText,              // shown as it is
  kInteger,           // a place or a size, in 96-DPI pixels
  kPicture,           // an address the window fetches and decodes
  kUnfetchedPicture,  // names a picture that nothing fetches
  kWebAddress,        // an address the browser opens
  kColor,             // "#RRGGBB" (ColorFromText)
  kRateTemplate,      // a template given a rate text, then whole seconds left
  kTitleTemplate,     // a template given the game's title
};

// A key of section "ui", its role and the field it feeds, a text or an integer.
struct UiKey {
  const char* name;
  UiRole role;
  std::string Configuration::*text;  // nullptr for an integer key
  int32_t Configuration::*integer;   // nullptr for a text key
};

constexpr UiKey TextKey(const char* name, std::string Configuration::*field, UiRole role) {
  return {name, role, field, nullptr};
}
constexpr UiKey IntegerKey(const char* name, int32_t Configuration::*field) {
  return {name, UiRole::kInteger, nullptr, field};
}

// Every key of section "ui", in the order of the fields. The reads are independent of
// each other, so their order has no effect.
inline constexpr UiKey kUiKeys[] = {
    TextKey("headerImg", &Configuration::headerImg, UiRole::kPicture),
    TextKey("headerurl", &Configuration::headerurl, UiRole::kWebAddress),
    TextKey("backgroundImg", &Configuration::backgroundImg, UiRole::kPicture),
    TextKey("backgroundMask", &Configuration::backgroundMask, UiRole::kUnfetchedPicture),
    TextKey("closeImg", &Configuration::closeImg, UiRole::kPicture),
    TextKey("minimizeImg", &Configuration::minimizeImg, UiRole::kUnfetchedPicture),
    TextKey("cancel", &Configuration::cancel, UiRole::kText),
    TextKey("progress", &Configuration::progress, UiRole::kRateTemplate),
    TextKey("caption", &Configuration::caption, UiRole::kText),
    TextKey("webLink1URL", &Configuration::webLink1URL, UiRole::kWebAddress),
    TextKey("webLink1Text", &Configuration::webLink1Text, UiRole::kText),
    TextKey("webLink1Color", &Configuration::webLink1Color, UiRole::kColor),
    TextKey("webLink2URL", &Configuration::webLink2URL, UiRole::kWebAddress),
    TextKey("webLink2Text", &Configuration::webLink2Text, UiRole::kText),
    TextKey("webLink2Color", &Configuration::webLink2Color, UiRole::kColor),
    TextKey("descriptionColor", &Configuration::descriptionColor, UiRole::kColor),
    TextKey("CaptionColor", &Configuration::CaptionColor, UiRole::kColor),
    TextKey("ProgressColor", &Configuration::ProgressColor, UiRole::kColor),
    TextKey("description", &Configuration::description, UiRole::kTitleTemplate),
    TextKey("gameTitle", &Configuration::gameTitle, UiRole::kText),
    TextKey("failureText", &Configuration::failureText, UiRole::kText),
    IntegerKey("imgHeaderX", &Configuration::imgHeaderX),
    IntegerKey("imgHeaderY", &Configuration::imgHeaderY),
    IntegerKey("imgCloseX", &Configuration::imgCloseX),
    IntegerKey("imgCloseY", &Configuration::imgCloseY),
    IntegerKey("captionX", &Configuration::captionX),
    IntegerKey("captionY", &Configuration::captionY),
    IntegerKey("webLink1X", &Configuration::webLink1X),
    IntegerKey("webLink1Y", &Configuration::webLink1Y),
    IntegerKey("webLink2X", &Configuration::webLink2X),
    IntegerKey("webLink2Y", &Configuration::webLink2Y),
    IntegerKey("closeX", &Configuration::closeX),
    IntegerKey("closeY", &Configuration::closeY),
    IntegerKey("closeW", &Configuration::closeW),
    IntegerKey("closeH", &Configuration::closeH),
    IntegerKey("minimizeX", &Configuration::minimizeX),
    IntegerKey("minimizeY", &Configuration::minimizeY),
    IntegerKey("minimizeW", &Configuration::minimizeW),
    IntegerKey("minimizeH", &Configuration::minimizeH),
};

}  // namespace config
