#include "platform/registry_win.h"

namespace platform {
namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

std::wstring ReadRegistryString(HKEY key, const wchar_t* name, bool* expandable) {
  DWORD type = 0;
  DWORD size = 0;
  LONG status = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two reads; try again with the new size a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || !IsStringType(type)) return {};
    // Sizes are in bytes; an odd one leaves its last byte out.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    status = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &read);
    if (status == ERROR_MORE_DATA) {
      size = read;
      continue;
    }
    if (status != ERROR_SUCCESS || !IsStringType(type)) return {};
    data.resize(read / sizeof(wchar_t) < data.size() ? read / sizeof(wchar_t) : data.size());
    const size_t end = data.find(L'\0');
    if (end != std::wstring::npos) data.resize(end);
    if (expandable) *expandable = type == REG_EXPAND_SZ;
    return data;
  }
  return {};
}

}  // namespace platform
