// Loading DLLs that are not KnownDLLs. The program runs elevated from a downloads
// folder, so such DLLs are never imported: they are loaded from System32 only, and
// their entry points are looked up by name.
#pragma once

#include <windows.h>

#include "platform/unique_handle_win.h"

namespace platform {

// Restricts the process's DLL search to System32; the first thing the program does.
void RestrictDllSearchToSystem32();

using LoadLibraryExFn = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

// Loads the DLL `name` from System32: by the search flag, or, where the system refuses
// the flag (Windows 7 without the update that brought it), by its full System32 path,
// never by the default search order. `load` is the system's loader but in tests.
HMODULE LoadSystemLibrary(const wchar_t* name, LoadLibraryExFn load = ::LoadLibraryExW);

// A DLL loaded from System32 for as long as the object lives.
class SystemLibrary {
 public:
  SystemLibrary() = default;  // none loaded
  explicit SystemLibrary(const wchar_t* name);
  bool loaded() const { return static_cast<bool>(module_); }

  // The entry point `name` as a pointer of type Fn, or null when absent.
  template <typename Fn>
  Fn Get(const char* name) const {
    if (!module_) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
  }

 private:
  Library module_;
};

}  // namespace platform
