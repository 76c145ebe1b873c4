#include "platform/text_win.h"

#include "platform/gbk_text.h"

namespace platform {
namespace {

constexpr wchar_t kReplacement = L'\xFFFD';

void AppendConverted(std::wstring& wide, UINT codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty()) return;
  const int size = static_cast<int>(bytes.size());
  const int n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (n <= 0) {
    wide.append(bytes.size(), kReplacement);
    return;
  }
  const size_t at = wide.size();
  wide.resize(at + static_cast<size_t>(n));
  ::MultiByteToWideChar(codePage, flags, bytes.data(), size, &wide[at], n);
}

}  // namespace

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  while (!text.empty()) {
    const size_t bad = FindInvalidGbk(text);
    AppendConverted(wide, kTextCodePage, MB_ERR_INVALID_CHARS, text.substr(0, bad));
    if (bad == std::string_view::npos) break;
    wide += kReplacement;
    text.remove_prefix(bad + 1);
  }
  return wide;
}

std::wstring WidenAsAnsi(std::string_view text) {
  std::wstring wide;
  AppendConverted(wide, CP_ACP, 0, text);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, "?", nullptr);
  if (n <= 0) return std::string(text.size(), '?');
  std::string narrow(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, &narrow[0], n, "?", nullptr);
  return narrow;
}

}  // namespace platform
