// The launch decision as a pure function of the facts start-up gathers, so that the
// order of its checks is testable without a registry, a server or a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct LaunchFacts {
  bool testUiSwitch = false;           // "-testui" or "/testui" among the arguments
  bool copyFound = false;              // an installed main downloader the hand-off can start
  bool installedIsLatest = false;      // installed copy >= configured latest version
  bool updateForced = false;           // force level of the installed version >= 1
  bool mainDownloaderRunning = false;  // its message window exists
  bool mustUninstall = false;          // force level of the installed version >= 2
};

enum class LaunchPath { kQuiet, kInstall };

struct LaunchDecision {
  LaunchPath path = LaunchPath::kInstall;
  bool uninstallFirst = false;  // remove the old copy (if one is found) before the window
};

[[nodiscard]] LaunchDecision DecideLaunch(const LaunchFacts& facts);

// True when some argument is `prefix` + name with prefix "-" or "/", the name compared by
// `equalNoCase` (the platform's locale-aware comparison); "testui=1" or a bare "testui"
// is not a switch.
using TextEqualNoCase = bool (*)(std::string_view, std::string_view);
[[nodiscard]] bool HasSwitch(const std::vector<std::string>& args, std::string_view name, TextEqualNoCase equalNoCase);

}  // namespace app
