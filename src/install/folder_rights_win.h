// Who can change a program's file, judged from the security of the folder that holds it:
// whoever can write that folder can replace the program or put a DLL beside it.
#pragma once

#include <windows.h>

namespace install {

// True when only SYSTEM, the Administrators and TrustedInstaller can write, delete in or
// change the security of the folder holding the open file `file` (Program Files, a
// staging folder), and one of them owns it. False when anything else can, or when the
// folder's security cannot be read.
bool OnlyAdministratorsCanWriteFolderOf(HANDLE file);

// The same judgement on a folder's security descriptor.
bool OnlyAdministratorsCanWrite(PSECURITY_DESCRIPTOR descriptor);

// True when the owner in `descriptor` is SYSTEM, the Administrators, TrustedInstaller or
// the user of `ownToken` or of `desktopToken` (either may be null: nobody). Another
// user's folder could be changed by them after we looked, so it is not ours to use.
bool OwnedByAdministratorsOrUsersOf(PSECURITY_DESCRIPTOR descriptor, HANDLE ownToken, HANDLE desktopToken);

// The same judgement, with our own token, on the open folder `object` itself.
bool OwnedByAdministratorsOrUs(HANDLE object, HANDLE desktopToken);

// The same judgement on the folder holding the open file `file`.
bool FolderOwnedByAdministratorsOrUs(HANDLE file, HANDLE desktopToken);

}  // namespace install
