#include "config/size_text.h"


std::string FormatSize(int64_t bytes) {
  constexpr int64_t kKilo = 1024;
  constexpr int64_t kMega = kKilo * 1024;
  constexpr int64_t kGiga = kMega * 1024;
  int64_t divisor = kGiga;
  const char* unit = "GB";
  if (bytes < kMega) {
    divisor = kKilo;
    unit = "KB";
  } else if (bytes < kGiga) {
    divisor = kMega;
    unit = "MB";
  }
  if (bytes < 0) bytes = 0;
  // Tenths rounded half up on the exact quotient; split first so that
  // count * 10 cannot overflow for the largest counts.
  const int64_t whole = bytes / divisor;
  const int64_t rest = bytes % divisor;
  const int64_t tenths = whole * 10 + (rest * 10 + divisor / 2) / divisor;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + unit;
}
