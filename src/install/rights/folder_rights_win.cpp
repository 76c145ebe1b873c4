#include "install/rights/folder_rights_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "install/trust/trust_win.h"
#include "platform/token_win.h"
#include "platform/unique_handle_win.h"

namespace install {
namespace {

// SYSTEM, the Administrators, TrustedInstaller.
constexpr const wchar_t* kAdministrativeSids[] = {L"S-1-5-18", L"S-1-5-32-544",
                                                  L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};

// What lets a holder replace a file in the folder or hand itself that right.
constexpr ACCESS_MASK kChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                        WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsAdministrative(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !::ConvertSidToStringSidW(sid, &text)) return false;
  const platform::LocalMemory owned(text);
  for (const wchar_t* known : kAdministrativeSids) {
    if (_wcsicmp(text, known) == 0) return true;
  }
  return false;
}

bool IsDenyingAce(BYTE type) {
  return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
         type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

bool IsUserOf(HANDLE token, PSID sid) {
  if (!token) return false;
  const std::vector<BYTE> user = platform::TokenInformation(token, TokenUser);
  return !user.empty() && ::EqualSid(platform::UserSid(user), sid);
}

// A security descriptor with its owner and access list, as read from an open handle.
struct Security {
  platform::LocalMemory descriptor;
  PSID owner = nullptr;
  PACL dacl = nullptr;
};

bool ReadSecurity(HANDLE object, Security& security) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &security.owner,
                        nullptr, &security.dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  security.descriptor.reset(descriptor);
  return security.owner != nullptr;
}

bool ReadFolderSecurity(HANDLE file, Security& security) {
  // The held file's folder cannot be renamed or removed while the file is open, so its
  // final path names it for as long as the answer is used.
  const std::wstring path = HeldFilePath(file);
  const size_t separator = path.find_last_of(L'\\');
  if (path.empty() || separator == std::wstring::npos) return false;
  const std::wstring folder = path.substr(0, separator + (separator == 2 ? 1 : 0));
  const platform::FileHandle opened(::CreateFileW(folder.c_str(), READ_CONTROL,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened && ReadSecurity(opened.get(), security);
}

}  // namespace

FolderWriters WritersOf(PSECURITY_DESCRIPTOR descriptor, HANDLE ownToken) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  if (!descriptor || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      !::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted))
    return FolderWriters::kOthers;
  // No access list at all lets everybody in; the owner may always change the list.
  bool us = IsUserOf(ownToken, owner);
  if (!present || !dacl || !(IsAdministrative(owner) || us)) return FolderWriters::kOthers;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<void**>(&header))) return FolderWriters::kOthers;
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (IsDenyingAce(header->AceType)) continue;
    // An allow entry of another kind (with a condition, for an object type) could grant
    // anything to anybody: not read, so not trusted.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return FolderWriters::kOthers;
    const auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!(allowed->Mask & kChangingRights) || IsAdministrative(sid)) continue;
    if (!IsUserOf(ownToken, sid)) return FolderWriters::kOthers;
    us = true;
  }
  return us ? FolderWriters::kAdministratorsAndUs : FolderWriters::kAdministrators;
}

FolderWriters WritersOfFolderOf(HANDLE file) {
  Security security;
  const platform::KernelHandle own = platform::OwnProcessToken();
  return ReadFolderSecurity(file, security) ? WritersOf(security.descriptor.get(), own.get()) : FolderWriters::kOthers;
}

FolderWriters WritersOfFolder(HANDLE folder) {
  Security security;
  const platform::KernelHandle own = platform::OwnProcessToken();
  return ReadSecurity(folder, security) ? WritersOf(security.descriptor.get(), own.get()) : FolderWriters::kOthers;
}

bool OwnedByAdministratorsOrUsersOf(PSECURITY_DESCRIPTOR descriptor, HANDLE ownToken, HANDLE desktopToken) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!descriptor || !::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return false;
  return IsAdministrative(owner) || IsUserOf(ownToken, owner) || IsUserOf(desktopToken, owner);
}

bool OwnedByAdministratorsOrUs(HANDLE object, HANDLE desktopToken) {
  Security security;
  const platform::KernelHandle own = platform::OwnProcessToken();
  return ReadSecurity(object, security) &&
         OwnedByAdministratorsOrUsersOf(security.descriptor.get(), own.get(), desktopToken);
}

bool FolderOwnedByAdministratorsOrUs(HANDLE file, HANDLE desktopToken) {
  Security security;
  const platform::KernelHandle own = platform::OwnProcessToken();
  return ReadFolderSecurity(file, security) &&
         OwnedByAdministratorsOrUsersOf(security.descriptor.get(), own.get(), desktopToken);
}

}  // namespace install
