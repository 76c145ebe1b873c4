// Checking a program's Authenticode signature before it is started. The program runs
// elevated, so whatever it starts from a place an ordinary process can write (a
// download, the main downloader's per-user folder) must be the publisher's own, and must
// stay exactly the file that was checked until it has started.
#pragma once

#include <windows.h>

#include <string>

#include "install/trust/publisher_pins.h"
#include "platform/unique_handle_win.h"

namespace install {

// Opens the program at `path` for reading, with writing, renaming and deleting denied
// to every other handle, and checks its signature through that handle: the signature
// must match the file and chain to a root of the local machine (never one of the user's
// own), the signing certificate's subject common name must equal the publisher's name
// exactly (the program's texts: code page 936), a key of the chain must be one of the
// publisher's pins when there are any, and nothing may follow the signature (see
// CertificateTableProblem). Revocation is looked up only in what the machine holds, so
// the check never waits on the network.
//
// On success returns true and `held` owns the open file: keep it until the program
// has been started, then close it. On refusal returns false, leaves `held` empty and,
// when `reason` is given, sets it to a few words for the run log ("unsigned",
// "signature invalid (0x80096010)", "signer X is not the publisher",
// "no key in the signer's chain is pinned"...).
//
// The file is pinned, not the spelling of its path: a folder reached through a junction
// or a substituted drive is taken, and the program is started by the path its handle
// names (HeldProgramPath). Only a fixed local drive is accepted, judged from the path's
// text before the file is opened (a server's path would have us log on to it), and from
// the held file's own path after.
[[nodiscard]] bool OpenVerifiedProgram(const std::wstring& path, const Publisher& publisher, platform::FileHandle& held,
                                       std::string* reason);

// Why `path` is not to be opened, judged from its text alone (see DriveRootOf) and the
// type of the drive it names: "it lies on a network drive" for a server's path or a
// mapped network drive, "it does not lie on a fixed local drive" for anything else but a
// fixed local drive; empty for a path on one.
std::string NotOnFixedLocalDrive(const std::wstring& path);

// The path the open file `file` has as the system names it (no links on the way, no
// "\\?\" prefix); empty when it cannot be read.
std::wstring HeldFilePath(HANDLE file);

// The path to start the held program by: `lookedUp` where it names the held file in its
// own spelling (letter case aside), else the path the handle names.
std::wstring HeldProgramPath(HANDLE file, const std::wstring& lookedUp);

}  // namespace install
