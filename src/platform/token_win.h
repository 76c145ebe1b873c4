// What a process token says of itself.
#pragma once

#include <windows.h>

#include <vector>

namespace platform {

// The token's information of class `kind`, or an empty buffer.
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind);

// The user's SID in the TokenUser information `user`, or null when it is empty.
PSID UserSid(const std::vector<BYTE>& user);

}  // namespace platform
