// Where downloaded programs are kept, checked and run. The user's own temporary folder
// is the user's: any unelevated process can write it, point it elsewhere or put links in
// it. A staging folder is made for one run below the Windows folder's Temp with a
// protected access list (SYSTEM and Administrators only, nothing inherited), held open
// so that it cannot be renamed while in use, and removed with all it holds at the end.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_handle_win.h"

namespace install {

// The security descriptor a staging folder is made with: owned by the Administrators,
// full control for SYSTEM and the Administrators, handed down to all that is made
// inside, nothing inherited from the parent. Null when it cannot be built.
using SecurityDescriptor = platform::LocalMemory;
SecurityDescriptor StagingFolderSecurity();

// True when `path` (absolute, "X:\..." or "\\server\share\...") is or passes through
// a reparse point: a link, a junction or a mount point could lead a write elsewhere.
// A path component that does not exist ends the check: nothing can pass through it.
[[nodiscard]] bool PassesThroughReparsePoint(const std::wstring& path);

// Removes the staging folders below `parent` that runs which ended without removing
// their own left behind: plain folders named "pdrop-*", made more than a day before
// `now` and owned by the Administrators. `ours` tells a folder's owner apart; given only
// by tests (Wine keeps no owners).
[[nodiscard]] bool OwnedByAdministrators(const std::wstring& folder);
void RemoveStaleStagingFolders(const std::wstring& parent, const FILETIME& now,
                               bool (*ours)(const std::wstring&) = OwnedByAdministrators);

class StagingFolder {
 public:
  // A new folder below the Windows folder's Temp, after removing stale ones; check ok().
  StagingFolder();
  // A new folder below `parent`; for tests.
  explicit StagingFolder(const std::wstring& parent);
  // Removes the folder and everything in it.
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool ok() const { return static_cast<bool>(held_); }
  // The folder, without a trailing separator; empty unless ok().
  const std::wstring& path() const { return path_; }

 private:
  bool Create(const std::wstring& parent);

  std::wstring path_;
  platform::FileHandle held_;
};

}  // namespace install
