// Between the program's ANSI texts and the system's UTF-16 ones.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// Empty when `text` is not valid in the code page.
std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
// Empty when `text` has a character the ANSI code page cannot hold: such a path could
// only be handed on changed.
std::string Narrow(const std::wstring& text);

}  // namespace platform
