#include "check/entry_values.h"

#include <cstdio>

#include "config/ascii_case.h"
#include "install/url_check.h"
#include "ui/image_decoders.h"

namespace check {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsNamed(const UiKey& key, std::string_view name) { return EqualsIgnoringAsciiCase(key.name, name); }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::vector<TemplateArgument> TemplateArgumentsOf(UiRole role) {
  switch (role) {
    case UiRole::kRateTemplate:
      return {{TemplateArg::Kind::kText, "the speed text"}, {TemplateArg::Kind::kInteger, "the seconds left"}};
    case UiRole::kTitleTemplate: return {{TemplateArg::Kind::kText, "the game's title"}};
    default: return {};
  }
}

const UiKey* FindUiKey(std::string_view name) {
  for (const UiKey& key : kUiKeys) {
    if (IsNamed(key, name)) return &key;
  }
  return nullptr;
}

std::vector<std::string_view> UiKeyNames() {
  std::vector<std::string_view> names;
  for (const UiKey& key : kUiKeys) names.push_back(key.name);
  return names;
}

bool IsForceUpdateName(std::string_view name) {
  return EqualsIgnoringAsciiCase(name, kLatestEntry) || EqualsIgnoringAsciiCase(name, kInstallerUrlEntry) ||
         (!name.empty() && IsDigit(name.front()));
}

bool IsFourPartVersion(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == text.npos ? text.npos : dot - start);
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
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool IsColorText(std::string_view text) {
  if (text.size() != 7 || text.front() != '#') return false;
  for (char c : text.substr(1)) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

std::string ColorTextOf(uint32_t packedBgr) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", packedBgr & 0xFF, (packedBgr >> 8) & 0xFF,
                (packedBgr >> 16) & 0xFF);
  return text;
}

bool IsOpenableWebAddress(std::string_view address) { return !BrowserSafeUrl(address).empty(); }

std::string_view PictureExtension(std::string_view address) { return ImageExtension(address); }

bool HasPictureDecoder(std::string_view extension) {
  ImageDecoderList decoders;
  RegisterBuiltInImageDecoders(decoders);
  return FindImageDecoder(decoders, extension) != nullptr;
}

bool LooksLikeUtf8Text(std::string_view text) {
  bool wide = false;
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return false;
    }
    wide = wide || length >= 3;
    at += length;
  }
  return wide;
}

}  // namespace check
