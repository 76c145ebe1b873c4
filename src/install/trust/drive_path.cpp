#include "install/trust/drive_path.h"

namespace install {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::wstring DriveRootOf(const std::wstring& path) {
  // The long-path prefix, exactly as written: "//?/" is not the same, "\\?\UNC\" is a server.
  const size_t start = path.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
  if (path.size() < start + 3 || !IsLetter(path[start]) || path[start + 1] != L':' || !IsSeparator(path[start + 2]))
    return {};
  return std::wstring{path[start], L':', L'\\'};
}

}  // namespace install
