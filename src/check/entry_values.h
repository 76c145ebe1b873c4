// The keys the program reads, and the rules of the forms it reads their values in. What
// each [ui] value means to the program stands beside its key (kUiKeys).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/template_format.h"

namespace check {

// One value the program passes to a template, in order.
struct TemplateArgument {
  config::TemplateArg::Kind kind;
  std::string what;  // for the publisher: "the game's title"
};

// What the program formats a template of `role` with, by the role's own account
// (config::UiRole); nothing for a role that is no template.
std::vector<TemplateArgument> TemplateArgumentsOf(config::UiRole role);

const config::UiKey* FindUiKey(std::string_view name);  // ASCII letter case aside
std::vector<std::string_view> UiKeyNames();

// A force-update entry named by a version text: a name that begins with a digit other
// than the entry "0".
[[nodiscard]] bool IsForceUpdateName(std::string_view name);

// Four parts of decimal digits, each 0 to 65535, as "latest" must be written.
[[nodiscard]] bool IsFourPartVersion(std::string_view text);

// An optional "-", then decimal digits and nothing else.
[[nodiscard]] bool IsPlainInteger(std::string_view text);

[[nodiscard]] bool IsColorText(std::string_view text);  // "#" and six hexadecimal digits
std::string ColorTextOf(uint32_t packedBgr);            // 0x00BBGGRR as "#RRGGBB"

// Whether the browser is handed the address (see BrowserSafeUrl).
[[nodiscard]] bool IsOpenableWebAddress(std::string_view address);

// The extension the window chooses a decoder by, and whether one reads it.
std::string_view PictureExtension(std::string_view address);
[[nodiscard]] bool HasPictureDecoder(std::string_view extension);

// Strict UTF-8 holding at least one character of three bytes or more, as Chinese text
// saved as UTF-8 is; GBK text hardly ever is.
bool LooksLikeUtf8Text(std::string_view text);

}  // namespace check
