#include "app/game_tag_win.h"

#include <windows.h>

#include <string>

#include "app/game_tag.h"
#include "platform/unique_handle_win.h"

namespace app {

namespace {

// Far above a signature with a time stamp and a nested one; a larger table is not ours.
constexpr DWORD kMaxTableBytes = 256 * 1024;

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) return path.substr(0, length);
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

}  // namespace

int32_t ReadOwnGameTag() {
  // The loader mapped the headers: where the certificate table lies in the file is there.
  const auto* image = reinterpret_cast<const uint8_t*>(::GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY];
  if (table.VirtualAddress == 0 || table.Size == 0 || table.Size > kMaxTableBytes) return 0;

  const std::wstring path = OwnPath();
  if (path.empty()) return 0;
  platform::FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  LARGE_INTEGER offset;
  offset.QuadPart = table.VirtualAddress;  // a file offset, unlike every other directory
  std::string bytes(table.Size, '\0');
  DWORD read = 0;
  if (!::SetFilePointerEx(file.get(), offset, nullptr, FILE_BEGIN) ||
      !::ReadFile(file.get(), bytes.data(), table.Size, &read, nullptr) || read != table.Size) {
    return 0;
  }
  return game_tag::FindIn(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace app
