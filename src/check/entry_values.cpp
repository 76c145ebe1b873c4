/*
 * Answers which keys the program knows and whether a value has the form its key needs. The answers
 * come from the program's own parts where it has them: the kUiKeys table, BrowserSafeUrl and the
 * image decoders. The remaining tests work on the text alone, keep no state and can be called in
 * any order.
 */
#include "check/entry_values.h"

#include <cstdio>

#include "install/browser/url_check.h"
#include "platform/ascii.h"
#include "ui/image_decoders.h"

namespace check {
namespace {

bool IsNamed(const config::UiKey& key, std::string_view name) {
  return platform::EqualsIgnoringAsciiCase(key.name, name);
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::vector<TemplateArgument> TemplateArgumentsOf(config::UiRole role) {
  switch (role) {
    case config::UiRole::kRateTemplate:
      return {{config::TemplateArg::Kind::kText, "the speed text"},
              {config::TemplateArg::Kind::kInteger, "the seconds left"}};
    case config::UiRole::kTitleTemplate:
      return {{config::TemplateArg::Kind::kText, "the game's title"}};
    default:
      return {};
  }
}

// The result points into kUiKeys itself, so the caller must not free it; null means the name is
// unknown.
const config::UiKey* FindUiKey(std::string_view name) {
  for (const config::UiKey& key : config::kUiKeys) {
    if (IsNamed(key, name)) return &key;
  }
  return nullptr;
}

std::vector<std::string_view> UiKeyNames() {
  std::vector<std::string_view> names;
  for (const config::UiKey& key : config::kUiKeys) names.push_back(key.name);
  return names;
}

// A leading digit is enough, whatever follows it, so "1abc" passes too; the emptiness test must
// stay ahead of front().
bool IsForceUpdateName(std::string_view name) {
  return platform::EqualsIgnoringAsciiCase(name, config::kLatestEntry) ||
         platform::EqualsIgnoringAsciiCase(name, config::kInstallerUrlEntry) ||
         (!name.empty() && platform::IsAsciiDigit(name.front()));
}

bool IsFourPartVersion(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == text.npos ? text.npos : dot - start);
    // At most five digits reach std::stoul, so it can neither throw nor overflow; the "-" needs
    // its own test because IsPlainInteger lets one through.
    if (part.empty() || part.size() > 5 || !IsPlainInteger(part) || part.front() == '-') return false;
    if (std::stoul(std::string(part)) > 65535) return false;
    ++parts;
    if (dot == text.npos) return parts == 4;
    start = dot + 1;
  }
}

bool IsPlainInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (!platform::IsAsciiDigit(c)) return false;
  }
  return true;
}

bool IsColorText(std::string_view text) {
  if (text.size() != 7 || text.front() != '#') return false;
  for (char c : text.substr(1)) {
    if (platform::AsciiHexValue(c) < 0) return false;
  }
  return true;
}

// Red lies in the lowest byte, so 0x00332211 gives "#112233". The text and its terminator fill the
// eight bytes exactly.
std::string ColorTextOf(uint32_t packedBgr) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", packedBgr & 0xFF, (packedBgr >> 8) & 0xFF,
                (packedBgr >> 16) & 0xFF);
  return text;
}

bool IsOpenableWebAddress(std::string_view address) { return !install::BrowserSafeUrl(address).empty(); }

std::string_view PictureExtension(std::string_view address) { return ui::ImageExtension(address); }

// Asks the same built-in registration that supplies the decoders, so the answer follows whatever
// is registered there.
bool HasPictureDecoder(std::string_view extension) {
  ui::ImageDecoderList decoders;
  ui::RegisterBuiltInImageDecoders(decoders);
  return ui::FindImageDecoder(decoders, extension) != nullptr;
}

bool LooksLikeUtf8Text(std::string_view text) {
  bool wide = false;
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; they end
    // in the refusal below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return false;
    }
    // A character cut off at the end of the text refuses the whole text, and the loop below never
    // reads past it.
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return false;
    }
    wide = wide || length >= 3;
    at += length;
  }
  // Plain ASCII and text with only two-byte characters give false: the GBK character 0xC4 0xA3 is
  // also a valid two-byte UTF-8 sequence.
  return wide;
}

}  // namespace check
