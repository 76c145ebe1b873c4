// The layout's rectangles as the platform's drawing and window calls take them.
#pragma once

#include <windows.h>

#include "ui/layout.h"

namespace ui {

// Positions from the configuration may lie anywhere in 32 bits: every rectangle is built
// from the layout's clamped edges, never by adding a width to a left in `int`.
inline RECT ToRect(const Rect& r) {
  const Edges edges = EdgesOf(r);
  return {edges.left, edges.top, edges.right, edges.bottom};
}

}  // namespace ui
