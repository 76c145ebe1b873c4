// With whose rights a program that has no business running elevated is started (the
// main downloader, the browser), and the software list written. The answer depends on
// our own token: where it is split (an elevated administrator under UAC) only the
// desktop user's limited token will do, and without one nothing is started at all.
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
  bool limited = false;   // its elevation type is Limited
};

enum class StartRights {
  kOwn,         // start with our own token: there is nothing to step down to
  kShellToken,  // start with the desktop shell's token
  kNone,        // start nothing
};

struct RightsChoice {
  StartRights rights;
  const char* reason;  // why nothing may be started; empty otherwise
};

RightsChoice ChooseStartRights(TokenElevation own, const ShellTokenFacts& shell);

// True when a start with the shell's token failed because the system refuses such starts
// altogether (its secondary logon service is off), so the shell itself may start the
// program instead; any other failure means the program cannot be started.
bool ShellMayStartInstead(uint32_t startError);

}  // namespace install
