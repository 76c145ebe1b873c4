// The desktop shell's user: the signed-in user with ordinary, unelevated rights. The
// program runs elevated, so whatever has no business running with those rights (the main
// downloader, the browser) is started as this user, and files in the user's own folders
// are written with the user's rights.
#pragma once

#include <windows.h>

#include "platform/unique_handle_win.h"

namespace install {

// The shell process's own token, duplicated as a primary token; empty where no desktop
// shell runs (a service session, or Wine, which has no shell process of its own).
platform::KernelHandle DesktopUserToken();

// Makes the calling thread act as the user of `token` until the object dies; nothing
// happens for an empty token. `active` tells whether it took effect.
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
