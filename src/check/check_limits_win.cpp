/*
 * Builds the caveats for a check run on Windows, in the order https, then installer. The
 * trustedRoots field is not read, because the Windows command line has no option that sets roots.
 */
#include "check/check_limits.h"

namespace check {

std::vector<std::string> WhatTheCheckCannotKnow(const CheckedThings& checked) {
  std::vector<std::string> lines;
  if (checked.https) {
    lines.push_back(
        "https was judged by this Windows' TLS versions and roots: a player's Windows may trust other roots, and "
        "Windows 7 and 8 without updates speak TLS 1.0 only; only that Windows can tell.");
  }
  if (checked.installer) {
    lines.push_back(
        "the installer's signature was checked by the program's own check against this Windows' machine roots "
        "and this build's pins; a player's Windows may trust other roots, or know of a revocation this one does "
        "not.");
  }
  return lines;
}

}  // namespace check
