// The client area the program's framed 400 x 200 window gets: the frame and caption bar
// take their share, which only the platform knows.
#pragma once

#include "ui/layout.h"

namespace check {

struct FramedClient {
  ui::Size size;
  const char* source;  // where the frame's share comes from, for the report
};

FramedClient FramedClientSize();

}  // namespace check
