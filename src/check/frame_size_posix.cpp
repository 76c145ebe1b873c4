#include "check/frame_size.h"

namespace check {

// A sizable frame with a caption bar as Windows 10 and 11 draw it at 100 % scale: 8
// pixels on each side and below, 31 above (the 23-pixel caption bar on the top border).
FramedClient FramedClientSize() {
  constexpr int32_t kSide = 8;
  constexpr int32_t kTop = 31;
  return {{ui::kDefaultWindowSize.width - 2 * kSide, ui::kDefaultWindowSize.height - kTop - kSide},
          "as Windows 10 and 11 frame it at 100 % scale"};
}

}  // namespace check
