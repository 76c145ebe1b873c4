// What a path's text says of where it lies, read before anything is opened: opening a
// network path logs on to its server with our identity.
#pragma once

#include <string>

namespace install {

// The root ("X:\") of the drive a full drive-letter path "X:\..." or "\\?\X:\..." names
// (either separator); empty for anything else: "\\server\share", "\\?\UNC\", a device
// ("\\.\"), an object name ("\??\"), a name relative to a drive's current folder, or
// "//server/share", which the system takes as a server too.
std::wstring DriveRootOf(const std::wstring& path);

}  // namespace install
