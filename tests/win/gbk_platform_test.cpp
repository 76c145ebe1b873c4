// The GBK rule of the configuration check against the platform's own code page 936:
// every single byte and every pair of bytes is valid for both or for neither.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/gbk_text.h"

namespace {

bool PlatformAccepts(const std::string& bytes) {
  WCHAR wide[4];
  return MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), wide, 4) > 0;
}

TEST(GbkPlatform, EveryByteAndPairIsJudgedAsCodePage936Judges) {
  int disagreements = 0;
  for (int first = 0; first < 256; ++first) {
    const std::string single(1, static_cast<char>(first));
    if (PlatformAccepts(single) != (platform::FindInvalidGbk(single) == std::string::npos)) {
      ADD_FAILURE() << "byte " << first;
      ++disagreements;
    }
    if (first < 0x81) continue;  // a pair after a single-byte character is two characters
    for (int second = 0; second < 256 && disagreements < 20; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      // A pair the platform takes as one character is valid GBK; one it rejects is not.
      const bool platform = PlatformAccepts(pair);
      const bool ours = platform::FindInvalidGbk(pair) == std::string::npos;
      if (platform != ours) {
        ADD_FAILURE() << "bytes " << first << " " << second << ": platform " << platform;
        ++disagreements;
      }
    }
  }
}

}  // namespace
