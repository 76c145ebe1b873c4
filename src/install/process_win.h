// Starting programs: the one way the program launches anything. A program is started by
// its exact path as the application name, never found through a search, the current
// folder or the shell's associations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "install/start_rights.h"
#include "platform/unique_handle_win.h"

namespace install {

// Exit code reported for a program that was still running at its time-out and was
// killed; never 0, so a killed installer is not taken for a successful one.
inline constexpr uint32_t kKilledExitCode = 258;  // WAIT_TIMEOUT

struct ProgramStart {
  std::string path;        // the program's full path; also, quoted, the command line's first argument
  std::string parameters;  // appended after the quoted path and a blank, unchanged
  std::string directory;   // working folder; empty: ours
  bool hidden = false;
  // When given: TEMP and TMP name this folder, PATH holds only the system's own folders
  // and of the rest of our environment only the profile, program folder, processor and
  // system entries are passed on, so nothing a user placed on their PATH, in their
  // temporary folder or in another variable is loaded by or unpacked for the program.
  std::string sealedTempFolder;
  HANDLE userToken = nullptr;  // start as this user; null: with the program's own rights
};

// Starts the program; the process, or none when it could not be started. Started with our
// own rights, it loads DLLs from System32 first and never from the network or from files
// a low-integrity process wrote, where the system knows such policies.
platform::KernelHandle ExecuteProgram(const ProgramStart& start);

// Waits up to `timeoutMs` for a started program to end, killing it when it does not.
// True when it ended within the time. `exitCode` is its exit code, or kKilledExitCode
// when it was killed.
bool WaitForProgram(HANDLE process, uint32_t timeoutMs, uint32_t& exitCode);

enum class StartRoute { kNotStarted, kAsDesktopUser, kThroughShell, kDirect };

// Starts a program that has no business running elevated, without waiting: with the
// desktop user's own rights where we hold a split, elevated token (the shell's token,
// or, where the system refuses starts with another token, the shell itself); with our
// own rights where there is nothing to step down from. Never elevated in place of the
// desktop user: without a fitting shell it starts nothing. `reason`, when given, says
// why nothing was started.
StartRoute StartAsDesktopUser(ProgramStart start, std::string* reason = nullptr);

// Starts a program through the desktop shell (path, parameters, folder, show command).
using ShellStarter = bool (*)(const std::wstring&, const std::wstring&, const std::wstring&, int);

// The same with the choice, the shell's token and the shell's start given; for tests.
StartRoute StartWithRights(ProgramStart start, const RightsChoice& choice, HANDLE shellToken, std::string* reason,
                           ShellStarter throughShell);

}  // namespace install
