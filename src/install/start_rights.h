// With whose rights a program is started, and the software list written. The rule: a
// program runs with the rights of whoever can change its file. Only what lies in a folder
// that only administrators can write may run with our own rights; anything else belongs
// to the desktop's user and runs with exactly the desktop shell's rights.
#pragma once

#include <cstdint>

namespace install {

// Our own token's elevation type.
enum class TokenElevation {
  kDefault,  // not split: UAC off, the built-in Administrator, or no UAC at all
  kFull,     // the elevated half of a split token
  kLimited,  // the unelevated half: we hold no rights worth stepping down from
};

// What is known of the desktop shell's token.
struct ShellTokenFacts {
  bool found = false;     // a shell process runs and its token could be taken
  bool sameUser = false;  // its user is ours
  bool elevated = false;  // it holds administrator rights (a standard user's token does not)
};

// What the started program is for.
enum class ProgramUse {
  kAdminTask,    // installing or removing: it needs our rights where it safely can have them
  kUserProgram,  // the main downloader, the browser, the user's files: the desktop user's
};

struct StartFacts {
  TokenElevation own = TokenElevation::kDefault;
  ShellTokenFacts shell;
  bool folderAdminOnly = false;  // only administrators can write the program's folder
  ProgramUse use = ProgramUse::kUserProgram;
};

enum class StartRights {
  kOwn,         // start with our own token
  kShellToken,  // start with the desktop shell's token (see ShellMayStartInstead)
  kNone,        // start nothing
};

struct RightsChoice {
  StartRights rights;
  const char* reason;  // why nothing may be started; empty otherwise
};

RightsChoice ChooseStartRights(const StartFacts& facts);

// True when a start with the shell's token failed because the system refuses such starts
// altogether (its secondary logon service is off) or because the program asks to be
// elevated: the shell itself may start it then, asking the user as for any program they
// start. Any other failure means the program cannot be started.
bool ShellMayStartInstead(uint32_t startError);

// True when a start with the image load policy failed because the system does not know
// the policy, so the start is made again without it; never after any other failure.
bool MayStartWithoutImageLoadPolicy(uint32_t startError);

}  // namespace install
