// Writing a file into a folder a user can change. A link planted on the way could lead a
// write by path elsewhere, so the folder is held open and judged, and the file is made and
// replaced relative to that handle: the write lands in the folder that was judged.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_handle_win.h"

namespace install {

// Opens the folder `path` to make files in it, held against renaming and removal. With
// `followLink` false a folder that is itself a link (junction, symbolic link) is refused;
// links on the way to it (a moved AppData, a substituted drive) are followed either way.
// Returns why it was refused; empty otherwise, with `folder` holding it or, where it
// could not be opened (it is not there yet, or not the caller's to open), left empty.
std::string OpenFolderToWrite(const std::wstring& path, bool followLink, platform::FileHandle& folder);

// Puts `body` in place of the file `name` in the held `folder` through a new file made
// beside it, so that a reader never sees half a file, and a link or second name planted
// as `name` is replaced, never written through. False when it could not.
[[nodiscard]] bool ReplaceFileIn(HANDLE folder, const std::wstring& name, const std::string& body);

}  // namespace install
