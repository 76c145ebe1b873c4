#include "check/console_text.h"

#include <iconv.h>

#include <cstdio>

namespace check {
namespace {

class Converter {
 public:
  explicit Converter(const char* to = "UTF-8", const char* from = "GBK") : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as the table knows; a character it lacks (the user-defined areas)
  // is left in `in` for the caller.
  void Convert(std::string_view& in, std::string& out) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) return;
    char buffer[256];
    while (!in.empty()) {
      char* source = const_cast<char*>(in.data());
      size_t left = in.size();
      char* target = buffer;
      size_t room = sizeof buffer;
      const size_t done = iconv(handle_, &source, &left, &target, &room);
      out.append(buffer, static_cast<size_t>(target - buffer));
      in.remove_prefix(in.size() - left);
      if (done == static_cast<size_t>(-1) && target == buffer) return;  // stuck on an unknown character
    }
  }

 private:
  iconv_t handle_;
};

}  // namespace

bool GbkFromUtf8(std::string_view utf8, std::string& gbk) {
  Converter converter("GBK", "UTF-8");
  gbk.clear();
  converter.Convert(utf8, gbk);
  return utf8.empty();  // what is left is not UTF-8 or has no GBK form
}

std::string GbkRunToConsole(std::string_view gbk) {
  Converter converter;
  std::string shown;
  while (true) {
    converter.Convert(gbk, shown);
    if (gbk.empty()) return shown;
    // A character the table lacks: shown as its bytes. A valid run's character is one
    // byte below 0x81, else two.
    const size_t width = static_cast<unsigned char>(gbk[0]) >= 0x81 && gbk.size() > 1 ? 2 : 1;
    for (size_t i = 0; i < width; ++i) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned char>(gbk[i]));
      shown += text;
    }
    gbk.remove_prefix(width);
  }
}

}  // namespace check
