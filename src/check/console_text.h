// Texts of the files as the console shows them.
#pragma once

#include <string>
#include <string_view>

namespace check {

// GBK bytes in the console's encoding (UTF-8 on Linux, the ANSI code page, which is GBK
// for a Chinese publisher, on Windows). Bytes that are not GBK and control characters
// come out as \xNN, so every byte of a value can be seen.
std::string ConsoleText(std::string_view gbk);

// A run of valid GBK characters without control characters in the console's encoding;
// the platform's part of ConsoleText.
std::string GbkRunToConsole(std::string_view gbk);

// UTF-8 text (the publisher's settings file) in GBK, the files' and the build's code
// page; false when it is not UTF-8 or holds a character GBK cannot write.
bool GbkFromUtf8(std::string_view utf8, std::string& gbk);

}  // namespace check
