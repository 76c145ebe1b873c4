// Who is signed in at our session, and an unelevated process of our own user there: what
// the program steps down to when no desktop shell runs, or the one that runs is elevated.
#pragma once

#include <windows.h>

#include "platform/unique_handle_win.h"

namespace install {

// True when the user signed in at our session is the user of `token`. False when it is
// another user, nobody, or cannot be learnt: then our rights are not the desktop's.
[[nodiscard]] bool SessionUserIs(HANDLE token);

// The token, as a primary token, of a process in our session that runs as the user of
// `token` without elevation, at medium integrity and unrestricted: exactly that user's
// own rights. Empty when there is none.
platform::KernelHandle UnelevatedTokenOfUser(HANDLE token);

}  // namespace install
