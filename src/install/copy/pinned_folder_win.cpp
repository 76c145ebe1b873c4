#include "install/copy/pinned_folder_win.h"

#include <winternl.h>

#include <cstring>

#include "platform/system_library_win.h"

namespace install {
namespace {

constexpr NTSTATUS kNameTaken = static_cast<NTSTATUS>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION
constexpr ULONG kFileRenameInformation = 10;
constexpr int kNameAttempts = 8;

// Only the system's own calls make and rename a file relative to a folder handle.
struct RelativeFileApi {
  using CreateFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG,
                                    ULONG, ULONG, ULONG, PVOID, ULONG);
  using SetInformationFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);

  platform::SystemLibrary ntdll{L"ntdll.dll"};
  CreateFn create = ntdll.Get<CreateFn>("NtCreateFile");
  SetInformationFn setInformation = ntdll.Get<SetInformationFn>("NtSetInformationFile");
};

// Makes a new file of a name nobody uses in `folder`; never opens one that is there.
platform::FileHandle CreateNewFileIn(const RelativeFileApi& api, HANDLE folder) {
  wchar_t name[] = L"~pdl00000000.tmp";
  UNICODE_STRING counted = {sizeof(name) - sizeof(wchar_t), sizeof(name), name};
  OBJECT_ATTRIBUTES attributes = {};
  attributes.Length = sizeof(attributes);
  attributes.RootDirectory = folder;
  attributes.ObjectName = &counted;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  DWORD unique = ::GetCurrentProcessId() * 0x9E3779B1u ^ ::GetTickCount();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt, ++unique) {
    for (int i = 0; i < 8; ++i) name[4 + i] = L"0123456789abcdef"[(unique >> (4 * i)) & 0xF];
    IO_STATUS_BLOCK io = {};
    HANDLE file = nullptr;
    const NTSTATUS status =
        api.create(&file, GENERIC_WRITE | DELETE | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, 0,
                   FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status >= 0) return platform::FileHandle(file);
    if (status != kNameTaken) break;
  }
  return {};
}

bool RenameInto(const RelativeFileApi& api, HANDLE file, HANDLE folder, const std::wstring& name) {
  struct {
    FILE_RENAME_INFO info;
    wchar_t rest[MAX_PATH];
  } rename = {};
  const size_t nameBytes = name.size() * sizeof(wchar_t);
  if (nameBytes > sizeof(rename.rest)) return false;
  rename.info.ReplaceIfExists = TRUE;
  rename.info.RootDirectory = folder;
  rename.info.FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(rename.info.FileName, name.c_str(), nameBytes);
  IO_STATUS_BLOCK io = {};
  return api.setInformation(file, &io, &rename, sizeof(rename), kFileRenameInformation) >= 0;
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::string OpenFolderToWrite(const std::wstring& path, bool followLink, platform::FileHandle& folder) {
  folder.reset();
  // Without delete sharing nobody can rename or remove the folder while it is held.
  platform::FileHandle opened(
      ::CreateFileW(path.c_str(), FILE_ADD_FILE | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  if (!opened) return {};
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!::GetFileInformationByHandle(opened.get(), &info)) return {};
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return "its folder is a file";
  // Wine follows a link whatever the flag says; its name still shows what it is.
  if (!followLink && (IsLink(info.dwFileAttributes) || IsLink(::GetFileAttributesW(path.c_str()))))
    return "its folder is a link";
  folder = std::move(opened);
  return {};
}

bool ReplaceFileIn(HANDLE folder, const std::wstring& name, const std::string& body) {
  const RelativeFileApi api;
  if (!api.create || !api.setInformation) return false;
  const platform::FileHandle file = CreateNewFileIn(api, folder);
  if (!file) return false;
  DWORD written = 0;
  if (::WriteFile(file.get(), body.data(), static_cast<DWORD>(body.size()), &written, nullptr) &&
      written == body.size() && RenameInto(api, file.get(), folder, name))
    return true;
  FILE_DISPOSITION_INFO remove = {TRUE};
  ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof(remove));
  return false;
}

}  // namespace install
