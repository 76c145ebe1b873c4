#include "install/staging/staging_folder_win.h"

#include <aclapi.h>
#include <sddl.h>

namespace install {
namespace {

constexpr wchar_t kProtectedFolder[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr int kNameAttempts = 16;
constexpr wchar_t kNamePrefix[] = L"pdrop-";

// The random part of a folder name: nobody can make the folder beforehand to have it
// refused, or guess where it will be.
std::wstring RandomName() {
  using RandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
  static const auto random = reinterpret_cast<RandomFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"advapi32.dll"), "SystemFunction036")));
  unsigned char bytes[8] = {};
  if (!random || !random(bytes, sizeof bytes)) {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    const unsigned long long mixed = now.QuadPart ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 40);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(mixed >> (8 * i));
  }
  std::wstring name = kNamePrefix;
  for (unsigned char b : bytes) {
    name += L"0123456789abcdef"[b >> 4];
    name += L"0123456789abcdef"[b & 15];
  }
  return name;
}

std::wstring WindowsTemp() {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring folder(windows, length);
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"Temp";
}

// Where the components of an absolute path begin, after its root.
size_t RootLength(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.compare(0, 2, L"\\\\") == 0) {
    const size_t share = path.find(L'\\', 2);
    const size_t end = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
    return end == std::wstring::npos ? path.size() : end + 1;
  }
  return std::wstring::npos;
}

// Removes what is in `folder`, then the folder. Links are removed, never followed.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      const DWORD attributes = entry.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

constexpr ULONGLONG kStaleAfter100ns = 24ULL * 60 * 60 * 10000000;  // a day

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// True when the folder, opened as itself, is owned by the Administrators: one of ours,
// not one an ordinary process made to have us remove what it put inside.
bool OwnedByAdministrators(const std::wstring& folder) {
  platform::FileHandle held(::CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
  if (!held) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(held.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return false;
  const SecurityDescriptor owned(descriptor);
  return owner && ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
}

void RemoveStaleStagingFolders(const std::wstring& parent, const FILETIME& now, bool (*ours)(const std::wstring&)) {
  if (parent.empty() || PassesThroughReparsePoint(parent)) return;
  WIN32_FIND_DATAW entry;
  HANDLE search = ::FindFirstFileW((parent + L"\\" + kNamePrefix + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring folder = parent + L"\\" + entry.cFileName;
    const bool plainFolder =
        (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const bool stale = Ticks(now) > Ticks(entry.ftCreationTime) + kStaleAfter100ns;
    if (plainFolder && stale && ours(folder)) RemoveTree(folder);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
}

SecurityDescriptor StagingFolderSecurity() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolder, SDDL_REVISION_1, &descriptor, nullptr))
    return {};
  return SecurityDescriptor(descriptor);
}

bool PassesThroughReparsePoint(const std::wstring& path) {
  const size_t root = RootLength(path);
  if (root == std::wstring::npos) return true;  // a relative path leads anywhere
  for (size_t end = path.find(L'\\', root);; end = path.find(L'\\', end + 1)) {
    const std::wstring part = path.substr(0, end);
    if (part.size() > root) {
      const DWORD attributes = ::GetFileAttributesW(part.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return false;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    }
    if (end == std::wstring::npos) return false;
  }
}

StagingFolder::StagingFolder() {
  // A run that was cancelled, or killed, could not remove its folder.
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const std::wstring temp = WindowsTemp();
  RemoveStaleStagingFolders(temp, now);
  Create(temp);
}

StagingFolder::StagingFolder(const std::wstring& parent) { Create(parent); }

StagingFolder::~StagingFolder() {
  if (!held_) return;
  held_.reset();  // the folder can be removed only once we let go of it
  RemoveTree(path_);
}

bool StagingFolder::Create(const std::wstring& parent) {
  if (parent.empty() || PassesThroughReparsePoint(parent)) return false;
  const SecurityDescriptor descriptor = StagingFolderSecurity();
  if (!descriptor) return false;
  // The access list is given to the folder as it is made: there is no moment in which
  // the folder exists with the parent's more open one.
  SECURITY_ATTRIBUTES security = {sizeof(security), descriptor.get(), FALSE};
  std::wstring folder;
  bool made = false;
  for (int attempt = 0; attempt < kNameAttempts && !made; ++attempt) {
    folder = parent + L"\\" + RandomName();
    made = ::CreateDirectoryW(folder.c_str(), &security) != FALSE;
    if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!made) return false;

  // Held without delete sharing: nobody can rename or remove it while we use it. Opened
  // as itself, so a folder swapped for a link in between is seen for what it is.
  platform::FileHandle held(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!held || !::GetFileInformationByHandle(held.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || PassesThroughReparsePoint(folder)) {
    held.reset();
    ::RemoveDirectoryW(folder.c_str());
    return false;
  }
  path_ = folder;
  held_ = std::move(held);
  return true;
}

}  // namespace install
