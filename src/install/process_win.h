// Starting programs: the one way the program launches anything. A program is started by
// its exact path as the application name, never found through a search, the current
// folder or the shell's associations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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
  // When given: TEMP and TMP name this folder and PATH holds only the system's own
  // folders, so nothing a user placed on their PATH or in their temporary folder is
  // loaded by or unpacked for the program.
  std::string sealedTempFolder;
  HANDLE userToken = nullptr;  // start as this user; null: with the program's own rights
};

// Starts the program; the process, or none when it could not be started.
platform::KernelHandle ExecuteProgram(const ProgramStart& start);

// Waits up to `timeoutMs` for a started program to end, killing it when it does not.
// True when it ended within the time. `exitCode` is its exit code, or kKilledExitCode
// when it was killed.
bool WaitForProgram(HANDLE process, uint32_t timeoutMs, uint32_t& exitCode);

enum class StartRoute { kNotStarted, kAsDesktopUser, kDirect };

// Starts a program that has no business running elevated, without waiting: as the
// desktop shell's user where a shell runs, else directly with the program's own rights.
StartRoute StartAsDesktopUser(ProgramStart start);

// The same with the desktop user's token given (null: no desktop shell); for tests.
StartRoute StartWithDesktopToken(ProgramStart start, HANDLE desktopToken);

}  // namespace install
