// The run log: a plain-text trace that is written only when the file already exists,
// so placing an empty "pdrop2.log" beside the program switches it on.
#pragma once

#include <string>

namespace platform {

inline constexpr char kLogFileName[] = "pdrop2.log";

// Appends `line` and CR LF to `fileName` if that file exists as a plain file with a
// single name (no link, junction or second hard link); never creates it, never follows a
// link and never fails towards the caller.
void WriteLog(const char* fileName, const std::string& line);

}  // namespace platform
