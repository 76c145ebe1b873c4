// Starting programs through the shell: the one way the program launches anything.
#pragma once

#include <cstdint>
#include <string>

// Exit code reported for a program that was still running at its time-out and was
// killed; never 0, so a killed installer is not taken for a successful one.
inline constexpr uint32_t kKilledExitCode = 258;  // WAIT_TIMEOUT

// Starts `file` with `params` passed unchanged, shown normally or hidden. With
// `timeoutMs` 0 it returns once the shell has started the file; otherwise it waits that
// long for the program to end, killing it when it does not. True when the file was
// started and, if waited for, ended within the time-out. `exitCode` is the program's
// exit code after a wait, kKilledExitCode when it was killed, and 0 when not waited for
// or not started.
bool ExecuteProgram(const std::string& file, const std::string& params, uint32_t& exitCode, bool hidden,
                    uint32_t timeoutMs);

// Starts `file` shown, without waiting.
bool StartProgram(const std::string& file, const std::string& params);

// Opens an http(s) address in Internet Explorer; any other text is ignored.
void OpenUrl(const std::string& url);
