// Between the program's texts, which are GBK bytes (code page 936) whatever the system's
// ANSI code page is, and the system's UTF-16. Only the wide functions are called: an ANSI
// one would read GBK in the system's code page (1252, 950, 65001...) and paths from the
// system would lose what that code page cannot hold.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

inline constexpr UINT kTextCodePage = 936;

// `text` read as GBK; each byte that does not start a GBK character becomes U+FFFD, so a
// bad text is shown damaged rather than not at all.
std::wstring Widen(std::string_view text);

// `text` as the system's ANSI functions read the same bytes: the names that a program
// passing GBK to those functions made on this system.
std::wstring WidenAsAnsi(std::string_view text);

// `text` in GBK, for the run log and other texts of ours; a character GBK lacks becomes "?".
std::string Narrow(std::wstring_view text);

}  // namespace platform
