// Whether the controls stand inside the window that the pictures make.
#pragma once

#include "check/effective_config.h"
#include "check/finding.h"
#include "ui/layout.h"

namespace check {

struct LayoutResults {
  ui::WindowLayout layout;
  ui::Size window;  // the client area the controls must stay in
  Findings findings;
};

// Without a background picture the window keeps its 400 x 200 frame, and the controls
// must stay in the client area the platform's frame leaves.
// A link's width follows its text, and the caption label is wider than its text, so of
// these only the top-left corner must lie inside.
LayoutResults CheckLayout(const EffectiveConfiguration& effective, const ui::SkinPictures& pictures);

}  // namespace check
