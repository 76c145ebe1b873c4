#include "install/start_rights.h"

namespace install {
namespace {

// The system's codes for a service that is switched off or not running.
constexpr uint32_t kServiceDisabled = 1058;
constexpr uint32_t kServiceNotActive = 1062;

}  // namespace

RightsChoice ChooseStartRights(TokenElevation own, const ShellTokenFacts& shell) {
  if (own != TokenElevation::kFull) return {StartRights::kOwn, ""};
  // An unelevated process can end the shell, and under "run as another administrator"
  // the shell is someone else's: falling back to our own token would start an elevated
  // program on that desktop.
  if (!shell.found) return {StartRights::kNone, "no desktop shell"};
  if (!shell.sameUser) return {StartRights::kNone, "the desktop shell runs as another user"};
  if (!shell.limited) return {StartRights::kNone, "the desktop shell runs elevated"};
  return {StartRights::kShellToken, ""};
}

bool ShellMayStartInstead(uint32_t startError) {
  return startError == kServiceDisabled || startError == kServiceNotActive;
}

}  // namespace install
