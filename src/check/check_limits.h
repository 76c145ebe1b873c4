// What this check cannot know, as it does not run on the player's Windows. Said in the
// report instead of guessed.
#pragma once

#include <string>
#include <vector>

namespace check {

struct CheckedThings {
  bool https = false;        // something was fetched over https
  bool installer = false;    // an installer's signature was checked
  std::string trustedRoots;  // the roots given for the installer (posix), empty: the system's
};

// One line each; none when nothing fetched depends on the player's Windows.
std::vector<std::string> WhatTheCheckCannotKnow(const CheckedThings& checked);

}  // namespace check
