// What a process token says of itself.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/unique_handle_win.h"

namespace platform {

// This process's token, open to query; empty when it cannot be opened.
KernelHandle OwnProcessToken();

// The token's information of class `kind`, or an empty buffer.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind);

// The user's SID in the TokenUser information `user`, or null when it is empty.
PSID UserSid(const std::vector<BYTE>& user);

}  // namespace platform
