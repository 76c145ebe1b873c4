#include "app/launch_decision.h"

namespace app {

LaunchDecision DecideLaunch(const LaunchFacts& facts) {
  LaunchDecision decision;
  // Without a copy the hand-off has nothing to start: however the versions compare
  // (no configuration leaves "latest" empty, which "0" equals), only installing helps.
  if (!facts.testUiSwitch && facts.copyFound) {
    // A current copy hands off even when an update is forced; a running main
    // downloader short-cuts only when no update is forced.
    if (facts.installedIsLatest || (!facts.updateForced && facts.mainDownloaderRunning)) {
      decision.path = LaunchPath::kQuiet;
      return decision;
    }
  }
  decision.uninstallFirst = facts.mustUninstall;
  return decision;
}

bool HasSwitch(const std::vector<std::string>& args, std::string_view name, TextEqualNoCase equalNoCase) {
  for (const std::string& arg : args) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) continue;
    if (equalNoCase(std::string_view(arg).substr(1), name)) return true;
  }
  return false;
}

}  // namespace app
