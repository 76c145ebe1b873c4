#include "install/start_rights.h"

namespace install {
namespace {

// The system's codes for a service that is switched off or not running, for a program
// that needs elevation, and for a parameter or request it does not know.
constexpr uint32_t kServiceDisabled = 1058;
constexpr uint32_t kServiceNotActive = 1062;
constexpr uint32_t kElevationRequired = 740;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kNotSupported = 50;

}  // namespace

RightsChoice ChooseStartRights(const StartFacts& facts) {
  // Nothing to step down to: every process of a user with a non-split token, the
  // desktop shell among them, holds the same rights as we do.
  if (facts.own == TokenElevation::kLimited) return {StartRights::kOwn, ""};
  if (facts.own == TokenElevation::kDefault && (!facts.shell.found || facts.shell.sameUser))
    return {StartRights::kOwn, ""};
  // Only an administrator could have changed the file or put a DLL beside it.
  if (facts.use == ProgramUse::kAdminTask && facts.folderAdminOnly) return {StartRights::kOwn, ""};
  // Whoever's the desktop is the player: its shell's rights are theirs already, elevated
  // or not. Without a shell there is nobody to step down to.
  if (!facts.shell.found) return {StartRights::kNone, "no desktop shell"};
  return {StartRights::kShellToken, ""};
}

bool ShellMayStartInstead(uint32_t startError) {
  return startError == kServiceDisabled || startError == kServiceNotActive || startError == kElevationRequired;
}

bool MayStartWithoutImageLoadPolicy(uint32_t startError) {
  return startError == kInvalidParameter || startError == kNotSupported;
}

}  // namespace install
