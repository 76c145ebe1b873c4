#include "config/size_text.h"

#include "platform/number_digits.h"

namespace config {

std::string FormatSize(int64_t bytes) {
  int shift = 30;
  const char* unit = "GB";
  if (bytes < (int64_t{1} << 20)) {
    shift = 10;
    unit = "KB";
  } else if (bytes < (int64_t{1} << 30)) {
    shift = 20;
    unit = "MB";
  }
  if (bytes < 0) bytes = 0;
  // Tenths rounded half up on the exact quotient. The units are powers of two, so
  // shifts divide (platform/wide_division.h).
  const uint64_t count = static_cast<uint64_t>(bytes);
  const uint64_t unitBytes = uint64_t{1} << shift;
  uint64_t whole = count >> shift;
  auto tenths = static_cast<unsigned>(((count & (unitBytes - 1)) * 10 + unitBytes / 2) >> shift);
  if (tenths == 10) {  // 0.95 and up round to the next whole
    ++whole;
    tenths = 0;
  }
  return platform::DecimalText(whole) + "." + platform::DecimalText(tenths) + " " + unit;
}

}  // namespace config
