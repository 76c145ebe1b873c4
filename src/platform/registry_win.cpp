#include "platform/registry_win.h"

namespace platform {
namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

std::string ReadRegistryString(HKEY key, const char* name, bool* expandable) {
  DWORD type = 0;
  DWORD size = 0;
  LONG status = ::RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  // The value may grow between the two reads; try again with the new size a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (status != ERROR_SUCCESS || !IsStringType(type)) return {};
    std::string data(size, '\0');
    status = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || !IsStringType(type)) return {};
    data.resize(size < data.size() ? size : data.size());
    const size_t end = data.find('\0');
    if (end != std::string::npos) data.resize(end);
    if (expandable) *expandable = type == REG_EXPAND_SZ;
    return data;
  }
  return {};
}

}  // namespace platform
