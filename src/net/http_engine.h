// The portable heart of a transfer: the chunk loop and its progress callbacks, over a
// small connection interface so that it runs against WinInet and against fakes alike.
#pragma once

#include <cstdint>

namespace net {

// total (Content-Length or 0), bytes received so far, start tick in ms; true to go on.
using ProgressCallback = bool (*)(int32_t total, int32_t received, uint32_t startTick);

// (the helper that owns this file completes it)

}  // namespace net
