#include "config/serial_store_win.h"

#include <windows.h>
#include <sddl.h>

#include "platform/text_win.h"
#include "platform/unique_handle_win.h"

namespace config::signed_config {
namespace {

constexpr wchar_t kSerialsKey[] = L"Software\\pdrop2\\ConfigSerials";
// SYSTEM and the Administrators may write, users only read; nothing inherited.
constexpr wchar_t kSerialsAccess[] = L"D:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)(A;CI;KR;;;BU)";
// The program's registry keys live in the 32-bit view, as a 32-bit program sees them.
constexpr REGSAM kView = KEY_WOW64_32KEY;

uint64_t ReadSerial(HKEY key, const std::string& fileName) {
  DWORD type = 0;
  uint64_t value = 0;
  DWORD size = sizeof value;
  if (::RegQueryValueExW(key, platform::Widen(fileName).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
      type != REG_QWORD || size != sizeof value) {
    return 0;
  }
  return value;
}

}  // namespace

uint64_t HighestAcceptedSerial(const std::string& fileName) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialsKey, 0, KEY_QUERY_VALUE | kView, &opened) != ERROR_SUCCESS) {
    return 0;
  }
  const platform::RegistryKey key(opened);
  return ReadSerial(key.get(), fileName);
}

void RecordAcceptedSerial(const std::string& fileName, uint64_t serial) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kSerialsAccess, SDDL_REVISION_1, &made, nullptr)) {
    return;
  }
  const platform::LocalMemory descriptor(made);
  SECURITY_ATTRIBUTES security = {sizeof security, descriptor.get(), FALSE};
  HKEY created = nullptr;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialsKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | kView,
                        &security, &created, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const platform::RegistryKey key(created);
  if (serial <= ReadSerial(key.get(), fileName)) return;
  ::RegSetValueExW(key.get(), platform::Widen(fileName).c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&serial),
                   sizeof serial);
}

}  // namespace config::signed_config
