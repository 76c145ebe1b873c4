// Numbers written as ASCII digits.
#pragma once

#include <cstdint>
#include <string>

// A system or library error code as the run log shows it: "(0x800B0109)".
std::string ErrorCodeText(uint32_t code);
