#include "check/frame_size.h"

#include <windows.h>

namespace check {

// The frame of the program's window style, as this machine draws it.
FramedClient FramedClientSize() {
  RECT frame = {0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, FALSE, 0);
  return {{ui::kDefaultWindowSize.width - (frame.right - frame.left),
           ui::kDefaultWindowSize.height - (frame.bottom - frame.top)},
          "as this machine frames it"};
}

}  // namespace check
