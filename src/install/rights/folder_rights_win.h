// Who can change a program's file, judged from the security of the folder that holds it:
// whoever can write that folder can replace the program or put a DLL beside it.
#pragma once

#include <windows.h>

#include "install/rights/start_rights.h"

namespace install {

// Who can write, delete in or change the security of a folder with `descriptor`: only
// SYSTEM, the Administrators and TrustedInstaller, and one of them owns it (Program
// Files, a staging folder); those and the user of `ownToken` (our own profile, null:
// nobody); or anybody else. An allow entry of a kind other than the plain one counts
// as anybody's; a descriptor that cannot be read, likewise.
FolderWriters WritersOf(PSECURITY_DESCRIPTOR descriptor, HANDLE ownToken);

// The same judgement, with our own token, on the folder holding the open file `file`,
// and on the open folder `folder` itself.
FolderWriters WritersOfFolderOf(HANDLE file);
FolderWriters WritersOfFolder(HANDLE folder);

// True when the owner in `descriptor` is SYSTEM, the Administrators, TrustedInstaller or
// the user of `ownToken` or of `desktopToken` (either may be null: nobody). Another
// user's folder could be changed by them after we looked, so it is not ours to use.
[[nodiscard]] bool OwnedByAdministratorsOrUsersOf(PSECURITY_DESCRIPTOR descriptor, HANDLE ownToken,
                                                  HANDLE desktopToken);

// The same judgement, with our own token, on the open folder `object` itself.
[[nodiscard]] bool OwnedByAdministratorsOrUs(HANDLE object, HANDLE desktopToken);

// The same judgement on the folder holding the open file `file`.
[[nodiscard]] bool FolderOwnedByAdministratorsOrUs(HANDLE file, HANDLE desktopToken);

}  // namespace install
