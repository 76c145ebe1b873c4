// The desktop shell's user: whoever is signed in at the desktop, the player. The program
// runs elevated, so whatever has no business running with our rights (the main
// downloader, the browser, a program in a folder the user can write) is started with the
// shell's rights, and files in the user's own folders are written with them.
#pragma once

#include <windows.h>

#include <string>

#include "install/rights/start_rights.h"
#include "platform/unique_handle_win.h"

namespace install {

// Our own token's elevation type; kDefault where the system has none to tell.
TokenElevation OwnElevation();

struct DesktopShell {
  platform::KernelHandle token;  // the shell's token as a primary token; empty when not found
  ShellTokenFacts facts;
};

// The desktop shell process's token and what it is; nothing found where no shell runs
// (a service session, or Wine, which has no shell process of its own).
DesktopShell FindDesktopShell();

// The rights to start a program for `use` or write a file with, from our token, the
// shell's, who is at our session and who can write the folder, with the token to use
// for kShellToken and kUnelevatedToken.
struct StartRightsChoice {
  RightsChoice choice;
  platform::KernelHandle token;
};
[[nodiscard]] StartRightsChoice ChooseDesktopRights(ProgramUse use, FolderWriters folder = FolderWriters::kOthers);

// Asks the desktop shell to start the program through its automation object, so that it
// runs inside the shell's own rights; false when the shell could not be reached or
// refused. For where the system will not start a process with another token, or the
// program asks to be elevated and the user is to be asked as for any program.
[[nodiscard]] bool StartThroughShell(const std::wstring& path, const std::wstring& parameters,
                                     const std::wstring& directory, int show);

// Makes the calling thread act as the user of `token` until the object dies; nothing
// happens for an empty token. `active` tells whether it took effect. Acting on in our
// own rights after a failed return to them would do the user's work as administrator
// and ours as the user: a failed return ends the process.
class ActAsUser {
 public:
  explicit ActAsUser(HANDLE token);
  ~ActAsUser();
  ActAsUser(const ActAsUser&) = delete;
  ActAsUser& operator=(const ActAsUser&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace install
