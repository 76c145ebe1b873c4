#include "check/check_limits.h"

namespace check {

std::vector<std::string> WhatTheCheckCannotKnow(const CheckedThings& checked) {
  std::vector<std::string> lines;
  if (checked.https) {
    lines.push_back(
        "https was judged by this machine's TLS and its roots, not the player's Windows: whether a player's "
        "Windows trusts the server's root and speaks a TLS version the server accepts (Windows 7 and 8 "
        "without updates speak TLS 1.0 only) only that Windows can tell; pdrop2-check.exe asks the Windows it "
        "runs on.");
  }
  if (checked.installer) {
    lines.push_back("the installer's signature was checked by osslsigncode against " +
                    (checked.trustedRoots.empty() ? std::string("this machine's TLS roots") : checked.trustedRoots) +
                    ", not against the roots a player's Windows trusts for code, and without revocation; "
                    "pdrop2-check.exe runs the program's own check.");
  }
  return lines;
}

}  // namespace check
