// Where system DLLs come from when the system knows the System32 search flag and when it
// refuses it, as Windows 7 does without the update that brought the flag.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_library_win.h"

namespace {

struct Load {
  std::wstring name;
  DWORD flags;
};
std::vector<Load> loads;
bool flagKnown = true;

HMODULE WINAPI FakeLoader(LPCWSTR name, HANDLE, DWORD flags) {
  loads.push_back({name, flags});
  if (flags & LOAD_LIBRARY_SEARCH_SYSTEM32 && !flagKnown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(name, nullptr, flags);
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length);
}

TEST(SystemLibrary, LoadsFromSystem32WhetherOrNotTheSearchFlagIsKnown) {
  for (bool known : {true, false}) {
    SCOPED_TRACE(known ? "flag known" : "flag refused");
    loads.clear();
    flagKnown = known;
    HMODULE module = platform::LoadSystemLibrary(L"version.dll", FakeLoader);
    ASSERT_NE(module, nullptr) << GetLastError();
    wchar_t loaded[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(module, loaded, MAX_PATH), 0u);
    EXPECT_EQ(CompareStringOrdinal(loaded, -1, (SystemFolder() + L"\\version.dll").c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(loaded, loaded + wcslen(loaded));
    FreeLibrary(module);
    // Never a bare name without the flag: that would be the default search order.
    for (const Load& load : loads) {
      EXPECT_TRUE((load.flags & LOAD_LIBRARY_SEARCH_SYSTEM32) || load.name.find(L'\\') != std::wstring::npos);
    }
    EXPECT_EQ(loads.size(), known ? 1u : 2u);
  }
}

TEST(SystemLibrary, AMissingLibraryIsNotLookedForElsewhere) {
  loads.clear();
  flagKnown = true;
  EXPECT_EQ(platform::LoadSystemLibrary(L"no-such-library.dll", FakeLoader), nullptr);
  EXPECT_EQ(loads.size(), 1u);
}

}  // namespace
