// What a value means to the program, by the key it stands under, and the rules of the
// forms the program reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/template_format.h"

namespace check {

enum class ValueRole {
  kPicture,     // an address the window fetches and decodes
  kWebAddress,  // an address the browser opens
  kColor,       // #RRGGBB
  kTemplate,    // formatted with the program's values
  kInteger,
  kText,  // shown as it is, or not used at all
};

ValueRole RoleOf(const config::UiKey& key);

// One value the program passes to a template, in order.
struct TemplateArgument {
  config::TemplateArg::Kind kind;
  std::string what;  // for the publisher: "the game's title"
};

// What the program formats the template of `key` with: the progress line a speed text
// and then whole seconds, the description the game's title; nothing for other keys.
std::vector<TemplateArgument> TemplateArgumentsOf(const config::UiKey& key);

const config::UiKey* FindUiKey(std::string_view name);  // ASCII letter case aside
std::vector<std::string_view> UiKeyNames();

// A force-update entry named by a version text: a name that begins with a digit other
// than the entry "0".
bool IsForceUpdateName(std::string_view name);

// Four parts of decimal digits, each 0 to 65535, as "latest" must be written.
bool IsFourPartVersion(std::string_view text);

// An optional "-", then decimal digits and nothing else.
bool IsPlainInteger(std::string_view text);

bool IsColorText(std::string_view text);         // "#" and six hexadecimal digits
std::string ColorTextOf(uint32_t packedBgr);     // 0x00BBGGRR as "#RRGGBB"

// Whether the browser is handed the address (see BrowserSafeUrl).
bool IsOpenableWebAddress(std::string_view address);

// The extension the window chooses a decoder by, and whether one reads it.
std::string_view PictureExtension(std::string_view address);
bool HasPictureDecoder(std::string_view extension);

// Strict UTF-8 holding at least one character of three bytes or more, as Chinese text
// saved as UTF-8 is; GBK text hardly ever is.
bool LooksLikeUtf8Text(std::string_view text);

}  // namespace check
