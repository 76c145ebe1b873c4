// One run per game in a session at a time: a second start while the first runs would
// race it with a second download and a second installer.
#pragma once

#include "platform/unique_handle_win.h"

namespace app {

class SingleRun {
 public:
  // Claims the run of game `gameNumber` in this session until the process ends.
  explicit SingleRun(int gameNumber);

  // False when another run of the same game holds the claim.
  [[nodiscard]] bool first() const { return first_; }

 private:
  platform::KernelHandle claim_;
  bool first_ = true;
};

}  // namespace app
