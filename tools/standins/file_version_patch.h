// Gives a copy of an exe another fixed file version by rewriting the numbers inside
// its VS_FIXEDFILEINFO block, so one built stand-in serves every version a test needs.
// The string table's "FileVersion", if any, is left alone; the program reads only the
// fixed block.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {

struct FileVersion {
  uint16_t parts[4];
};

// "a.b.c.d" with four numbers of 0..65535; false for anything else.
inline bool ParseFileVersion(const std::string& text, FileVersion& version) {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    unsigned long value = std::strtoul(p, &end, 10);
    if (value > 0xFFFF) return false;
    version.parts[i] = static_cast<uint16_t>(value);
    p = end;
    if (i < 3 && *p++ != '.') return false;
  }
  return *p == '\0';
}

// Rewrites dwFileVersionMS/LS of the one fixed file version block in `image`; false
// (image unchanged) when the image holds none or several.
inline bool SetFixedFileVersion(std::string& image, const FileVersion& version) {
  static const unsigned char kSignature[] = {0xBD, 0x04, 0xEF, 0xFE};  // 0xFEEF04BD
  static const unsigned char kStrucVersion[] = {0x00, 0x00, 0x01, 0x00};
  size_t found = std::string::npos;
  for (size_t at = 0; at + 16 <= image.size(); ++at) {
    if (std::memcmp(image.data() + at, kSignature, 4) != 0) continue;
    if (std::memcmp(image.data() + at + 4, kStrucVersion, 4) != 0) continue;
    if (found != std::string::npos) return false;
    found = at;
  }
  if (found == std::string::npos) return false;
  const uint32_t words[2] = {uint32_t(version.parts[0]) << 16 | version.parts[1],
                             uint32_t(version.parts[2]) << 16 | version.parts[3]};
  for (int w = 0; w < 2; ++w)
    for (int byte = 0; byte < 4; ++byte)
      image[found + 8 + 4 * w + byte] = static_cast<char>((words[w] >> (8 * byte)) & 0xFF);
  return true;
}

}  // namespace standin
