// Reading this program's own game tag from its file.
#pragma once

#include <cstdint>

namespace app {

// The game the running program's signature is tagged for, or 0 when it carries no tag
// (or its file cannot be read).
int32_t ReadOwnGameTag();

}  // namespace app
