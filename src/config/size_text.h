// The download rate's text: one decimal and a unit of a power of 1,024.
#pragma once

#include <cstdint>
#include <string>

namespace config {

// "12.5 KB", "1.0 MB", "5.0 GB": the unit is chosen before rounding (so a count
// just below a boundary may read "1024.0 KB"), halves round up. A count below 0
// (never passed) reads as 0.
std::string FormatSize(int64_t bytes);

}  // namespace config
