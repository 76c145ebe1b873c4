// Reading registry values the way the program trusts them: as stored, never expanded.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// A string value (REG_SZ or REG_EXPAND_SZ, not expanded) cut at its first zero, as a
// terminator may be missing; empty for a missing value, one of another type or one
// that cannot be read. `name` null reads the key's default value. `expandable`, when
// given, tells whether the value was REG_EXPAND_SZ.
std::wstring ReadRegistryString(HKEY key, const wchar_t* name, bool* expandable = nullptr);

}  // namespace platform
