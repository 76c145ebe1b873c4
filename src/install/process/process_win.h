// Starting programs: the one way the program launches anything. A program is started by
// its exact path as the application name, never found through a search, the current
// folder or the shell's associations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "install/rights/start_rights.h"
#include "platform/unique_handle_win.h"

namespace install {

// Exit code reported for a program that was still running at its time-out and was
// killed; never 0, so a killed installer is not taken for a successful one.
inline constexpr uint32_t kKilledExitCode = 258;  // WAIT_TIMEOUT

struct ProgramStart {
  std::wstring path;       // the program's full path; also, quoted, the command line's first argument
  std::string parameters;  // GBK text appended after the quoted path and a blank, unchanged
  std::wstring directory;  // working folder; empty: ours
  bool hidden = false;
  // When given: TEMP and TMP name this folder, PATH holds only the system's own folders,
  // the folder and processor entries are the system's, and of the rest of our
  // environment only the user's name and profile entries are passed on, so nothing a user
  // placed on their PATH, in their temporary folder or in another variable is loaded by
  // or unpacked for the program.
  std::wstring sealedTempFolder;
  HANDLE userToken = nullptr;  // start as this user; null: with the program's own rights
  // The program, held open since its check: who can write its folder decides its rights
  // (see StartAsDesktopUser). Null: a folder of the user's.
  HANDLE heldFile = nullptr;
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

// Starts a program with the rights ChooseStartRights gives, without waiting: our own
// where nothing can be stepped down to or, for an admin task, where only administrators
// can write the folder of `heldFile` (the program, held open since its check); else the
// desktop shell's token or an unelevated process's of our user, or, for a user's program
// where the system refuses starts with another token or the program asks for elevation,
// the desktop shell itself. Without anybody to step down to it starts nothing.
// `reason`, when given, says why nothing was started; `process`, when given, receives
// the started process (none when the shell started it).
StartRoute StartForUse(ProgramStart start, ProgramUse use, HANDLE heldFile, std::string* reason,
                       platform::KernelHandle* process = nullptr);

// StartForUse for a program of the desktop user's (the main downloader, the browser),
// judged by the folder of `start.heldFile`.
StartRoute StartAsDesktopUser(ProgramStart start, std::string* reason = nullptr,
                              platform::KernelHandle* process = nullptr);

// Starts a program through the desktop shell (path, parameters, folder, show command).
using ShellStarter = bool (*)(const std::wstring&, const std::wstring&, const std::wstring&, int);

// The same with the choice, the shell's token and the shell's start given; for tests.
StartRoute StartWithRights(ProgramStart start, const RightsChoice& choice, HANDLE shellToken, std::string* reason,
                           ShellStarter throughShell, platform::KernelHandle* process = nullptr);

}  // namespace install
