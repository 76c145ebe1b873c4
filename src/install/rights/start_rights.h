// With whose rights a program is started, and the software list written. The rule: a
// program runs with the rights of whoever can change its file. Only what lies in a folder
// that only administrators can write may run with our own rights; anything else belongs
// to the desktop's user and runs with exactly that user's unelevated rights.
#pragma once

#include <cstdint>

namespace install {

// A token's elevation type.
enum class TokenElevation {
  kDefault,  // not split: UAC off, the built-in Administrator, a standard user, or no UAC at all
  kFull,     // the elevated half of a split token
  kLimited,  // the unelevated half: it holds no rights worth stepping down from
};

// What is known of the desktop shell's token.
struct ShellTokenFacts {
  bool found = false;     // a shell process runs and its token could be taken
  bool sameUser = false;  // its user is ours
  // It is the elevated half of a split token (an Explorer restarted from an elevated Task
  // Manager): the user's other processes hold less, so it is nothing to step down to.
  bool elevated = false;
};

// Who can write the folder holding the program (or the file to be written).
enum class FolderWriters {
  kOthers,               // anyone but administrators and us
  kAdministrators,       // only SYSTEM, the Administrators, TrustedInstaller
  kAdministratorsAndUs,  // those and our own user: our own profile
};

// What the started program is for.
enum class ProgramUse {
  kAdminTask,    // installing, removing, writing the copy's own files: our rights where safe
  kUserProgram,  // the main downloader, the browser: the desktop user's
};

struct StartFacts {
  TokenElevation own = TokenElevation::kDefault;
  ShellTokenFacts shell;
  // Where no shell runs: whether the user signed in at our session is our own user.
  bool desktopUserIsUs = true;
  // A process of our own user, unelevated, runs in our session (its token can be taken).
  bool unelevatedProcessOfOurs = false;
  FolderWriters folder = FolderWriters::kOthers;
  ProgramUse use = ProgramUse::kUserProgram;
};

enum class StartRights {
  kOwn,              // start with our own token
  kShellToken,       // start with the desktop shell's token
  kUnelevatedToken,  // start with the token of an unelevated process of our own user
  kNone,             // start nothing
};

struct RightsChoice {
  StartRights rights = StartRights::kNone;
  const char* reason = "";  // why nothing may be started; empty otherwise
  // Where the start with the shell's token is refused (see ShellMayStartInstead), the shell
  // itself may start the program. Never for an admin task: the shell would elevate it in
  // the user's folder, and hands back no process to wait for.
  bool shellMayStart = false;
};

[[nodiscard]] RightsChoice ChooseStartRights(const StartFacts& facts);

// True when a start with the shell's token failed because the system refuses such starts
// altogether (its secondary logon service is off) or because the program asks to be
// elevated: the shell itself may start it then, asking the user as for any program they
// start, where the choice allows it. Any other failure means the program cannot be started.
[[nodiscard]] bool ShellMayStartInstead(uint32_t startError);

// True when, after the start `choice` names failed with `startError`, the shell itself is
// to start the program: for a user's program only. An uninstaller asking for elevation is
// then not started at all.
[[nodiscard]] bool ShellStartsInstead(const RightsChoice& choice, uint32_t startError);

// True when a start with the image load policy failed because the system does not know
// the policy, so the start is made again without it; never after any other failure.
[[nodiscard]] bool MayStartWithoutImageLoadPolicy(uint32_t startError);

}  // namespace install
