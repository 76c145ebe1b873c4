#include "check/console_text.h"

#include <windows.h>

namespace check {

// The console of a Chinese Windows shows the ANSI code page, which the files are in.
std::string GbkRunToConsole(std::string_view gbk) { return std::string(gbk); }

bool GbkFromUtf8(std::string_view utf8, std::string& gbk) {
  gbk.clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring text(static_cast<size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &text[0], wide);
  BOOL lossy = FALSE;
  const int bytes = ::WideCharToMultiByte(936, 0, text.data(), wide, nullptr, 0, nullptr, &lossy);
  if (bytes <= 0 || lossy) return false;
  gbk.assign(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(936, 0, text.data(), wide, &gbk[0], bytes, nullptr, nullptr);
  return true;
}

}  // namespace check
