#include "install/rights/start_rights.h"

namespace install {
namespace {

// The system's codes for a service that is switched off or not running, for a program
// that needs elevation, and for a parameter or request it does not know.
constexpr uint32_t kServiceDisabled = 1058;
constexpr uint32_t kServiceNotActive = 1062;
constexpr uint32_t kElevationRequired = 740;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kNotSupported = 50;

// The user at the desktop is our own user, with or without a shell running.
bool DesktopIsOurs(const StartFacts& facts) { return facts.shell.found ? facts.shell.sameUser : facts.desktopUserIsUs; }

// Only an administrator could have changed the file or put a DLL beside it. Our own
// profile counts where no unelevated half of our user sits at the desktop: then only we,
// an administrator, write there.
bool OnlyAdministratorsChangeIt(const StartFacts& facts) {
  return facts.folder == FolderWriters::kAdministrators ||
         (facts.folder == FolderWriters::kAdministratorsAndUs && !DesktopIsOurs(facts));
}

}  // namespace

RightsChoice ChooseStartRights(const StartFacts& facts) {
  // Nothing to step down to: we hold no rights above the user's.
  if (facts.own == TokenElevation::kLimited) return {StartRights::kOwn, ""};
  // Not split, and the desktop is ours: every process of our user holds our rights.
  if (facts.own == TokenElevation::kDefault && DesktopIsOurs(facts)) return {StartRights::kOwn, ""};
  if (facts.use == ProgramUse::kAdminTask && OnlyAdministratorsChangeIt(facts)) return {StartRights::kOwn, ""};
  // A copy in our own profile while another user is at the desktop: that user cannot even
  // read it, and only administrators could have changed it.
  if (facts.folder == FolderWriters::kAdministratorsAndUs && !DesktopIsOurs(facts)) return {StartRights::kOwn, ""};
  // Whoever's the desktop is the player: its shell's rights are theirs already, unless the
  // shell is the elevated half of a split token.
  if (facts.shell.found && !facts.shell.elevated)
    return {StartRights::kShellToken, "", facts.use == ProgramUse::kUserProgram};
  // No shell to step down to (none runs, or it runs elevated): an unelevated process of
  // our own user at our desktop holds exactly that user's rights.
  if (DesktopIsOurs(facts) && facts.unelevatedProcessOfOurs) return {StartRights::kUnelevatedToken, ""};
  return {StartRights::kNone, facts.shell.found ? "the desktop shell runs elevated" : "no desktop shell"};
}

bool ShellMayStartInstead(uint32_t startError) {
  return startError == kServiceDisabled || startError == kServiceNotActive || startError == kElevationRequired;
}

bool ShellStartsInstead(const RightsChoice& choice, uint32_t startError) {
  return choice.rights == StartRights::kShellToken && choice.shellMayStart && ShellMayStartInstead(startError);
}

bool MayStartWithoutImageLoadPolicy(uint32_t startError) {
  return startError == kInvalidParameter || startError == kNotSupported;
}

}  // namespace install
