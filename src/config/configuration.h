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
  std::optional<std::string_view> FindForceEntry(std::string_view name) const;

  std::string InstallerUrl() const;  // entry "url", else the built-in address
  bool IsLatest(const std::string& installedVersion) const;
  int32_t ForceLevel(const std::string& installedVersion) const;
  bool IsForcedUpdate(const std::string& installedVersion) const;  // level >= 1
  bool MustUninstall(const std::string& installedVersion) const;   // level >= 2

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

// A key of section "ui" and the field it feeds, a text or an integer.
struct UiKey {
  const char* name;
  std::string Configuration::*text;  // nullptr for an integer key
  int32_t Configuration::*integer;   // nullptr for a text key
};

// Every key of section "ui", in the order of the fields. The reads are independent of
// each other, so their order has no effect.
inline constexpr UiKey kUiKeys[] = {
    {"headerImg", &Configuration::headerImg, nullptr},
    {"headerurl", &Configuration::headerurl, nullptr},
    {"backgroundImg", &Configuration::backgroundImg, nullptr},
    {"backgroundMask", &Configuration::backgroundMask, nullptr},
    {"closeImg", &Configuration::closeImg, nullptr},
    {"minimizeImg", &Configuration::minimizeImg, nullptr},
    {"cancel", &Configuration::cancel, nullptr},
    {"progress", &Configuration::progress, nullptr},
    {"caption", &Configuration::caption, nullptr},
    {"webLink1URL", &Configuration::webLink1URL, nullptr},
    {"webLink1Text", &Configuration::webLink1Text, nullptr},
    {"webLink1Color", &Configuration::webLink1Color, nullptr},
    {"webLink2URL", &Configuration::webLink2URL, nullptr},
    {"webLink2Text", &Configuration::webLink2Text, nullptr},
    {"webLink2Color", &Configuration::webLink2Color, nullptr},
    {"descriptionColor", &Configuration::descriptionColor, nullptr},
    {"CaptionColor", &Configuration::CaptionColor, nullptr},
    {"ProgressColor", &Configuration::ProgressColor, nullptr},
    {"description", &Configuration::description, nullptr},
    {"gameTitle", &Configuration::gameTitle, nullptr},
    {"failureText", &Configuration::failureText, nullptr},
    {"imgHeaderX", nullptr, &Configuration::imgHeaderX},
    {"imgHeaderY", nullptr, &Configuration::imgHeaderY},
    {"imgCloseX", nullptr, &Configuration::imgCloseX},
    {"imgCloseY", nullptr, &Configuration::imgCloseY},
    {"captionX", nullptr, &Configuration::captionX},
    {"captionY", nullptr, &Configuration::captionY},
    {"webLink1X", nullptr, &Configuration::webLink1X},
    {"webLink1Y", nullptr, &Configuration::webLink1Y},
    {"webLink2X", nullptr, &Configuration::webLink2X},
    {"webLink2Y", nullptr, &Configuration::webLink2Y},
    {"closeX", nullptr, &Configuration::closeX},
    {"closeY", nullptr, &Configuration::closeY},
    {"closeW", nullptr, &Configuration::closeW},
    {"closeH", nullptr, &Configuration::closeH},
    {"minimizeX", nullptr, &Configuration::minimizeX},
    {"minimizeY", nullptr, &Configuration::minimizeY},
    {"minimizeW", nullptr, &Configuration::minimizeW},
    {"minimizeH", nullptr, &Configuration::minimizeH},
};

}  // namespace config
