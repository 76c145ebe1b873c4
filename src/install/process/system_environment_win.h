// The environment entries that name the system's folders and processor, read from the
// system itself. Our own environment is no source for them: a user can set any variable
// for their processes (HKCU\Environment), and an elevated program started with those
// values would load or unpack from wherever they point.
#pragma once

#include <string>
#include <vector>

namespace install {

// "NAME=value" entries for ComSpec, PATH (the system folders only), SystemDrive,
// SystemRoot, windir, the Program Files and common files folders as a process of our
// bitness sees them, ProgramData, ALLUSERSPROFILE, PUBLIC, PATHEXT, OS and the
// processor entries. A value the system does not have is left out, never taken from ours.
std::vector<std::wstring> SystemEnvironmentEntries();

// "NAME=value" entries for whose our own token is and where their profile is: APPDATA,
// LOCALAPPDATA, USERPROFILE, HOMEDRIVE, HOMEPATH from the system's known folders,
// USERNAME and USERDOMAIN from the token's account, COMPUTERNAME from the system; never
// from our environment. A value the system does not have is left out.
std::vector<std::wstring> UserEnvironmentEntries();

}  // namespace install
