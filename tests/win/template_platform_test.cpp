// FormatTemplate against the platform's own wvsprintfA, for templates whose
// arguments match their conversions (the only calls the platform survives).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "config/template_format.h"

namespace {

using std::string_literals::operator""s;

std::string PlatformFormat(const char* tmpl, ...) {
  char buffer[1024 + 64];
  std::memset(buffer, 'Z', sizeof buffer);
  va_list args;
  va_start(args, tmpl);
  const int written = wvsprintfA(buffer, tmpl, args);
  va_end(args);
  EXPECT_EQ(buffer[1024 + 1], 'Z') << "the platform wrote past its buffer for \"" << tmpl << "\"";
  return std::string(buffer, std::min(written, 1023));
}

// Passes every argument in a pointer-sized slot, as a variadic call does; an
// integer conversion reads the low 32 bits of its slot.
std::string PlatformFormat(const std::string& tmpl, const std::vector<config::TemplateArg>& args) {
  std::vector<std::string> texts;  // NUL-terminated copies
  uintptr_t slots[10] = {};
  texts.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].kind == config::TemplateArg::Kind::kText) {
      texts.emplace_back(args[i].text);
      slots[i] = reinterpret_cast<uintptr_t>(texts.back().c_str());
    } else {
      slots[i] = static_cast<uint32_t>(args[i].integer);
    }
  }
  return PlatformFormat(tmpl.c_str(), slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6], slots[7],
                        slots[8], slots[9]);
}

struct Case {
  std::string tmpl;
  std::vector<config::TemplateArg> args;
};

TEST(TemplatePlatform, MatchesWvsprintfA) {
  const std::string a1999(1999, 'a');
  const Case cases[] = {
      {"下载速度: %s/s, 剩余时间 %d 秒", {"12.5 KB", 40}},
      {"正在准备下载 %s", {"\xC0\xBD\xB4\xA8\xCF\xC2\xD4\xD8\xC6\xF7"}},
      {"%d|%i|%u|%x|%X", {-5, 7, -1, 255, 0xabcdef}},
      {"%d %i %u %x", {INT32_MIN, INT32_MAX, 0, 0}},
      {"%5d|%-5d|%05d|%-05d|%00005d|", {5, 5, -5, -5, 3}},
      {"%.3d|%8.3d|%08.3d|%.5d|%010.5d|%-8.3d|", {5, -5, 5, -42, 42, -7}},
      {"%.0d|%.d|%.3u|%.0x", {0, 3, 7, 0}},
      {"%#x|%#X|%#x|%#08x|%#5x|%#05x|%-#8x|%#.4x|%#hx", {255, 255, 0, 31, 1, 1, 255, 255, 5}},
      {"%05x|%05X|%-8.3x|%0x|%x", {0xab, 0xab, 10, 5, -1}},
      {"%ld %li %lu %lx %hd %hu %hx %I32d", {-3, -4, -5, -6, 70000, 70000, 70000, 9}},
      {"%s|%5s|%-5s|%05s|%.2s|%.0s|%3.1s|%hs|%hS|%.s", {"ab", "ab", "ab", "ab", "abc", "abc", "abc", "h", "H", "x"}},
      {"%c|%5c|%-5c|%05c|%.3c|%hc|%hC|%c", {'x', 'x', 'x', 'x', 'c', 'y', 'Y', 0xC4}},
      {"%c|%d", {0, 7}},
      {"%d%%%d|%%|100%%", {1, 2}},
      {"%s", {""}},
      // Unknown conversions read no argument.
      {"%q%d|%n%d|%f|%*d|%+d|% d|%o|%5q|%05q|%-5q|", {5, 6}},
      {"%0-5d|%#-5x|%##x|%l|%h|%.|%5|%l5d|%lld|%hhd|%Lu|%I6d|%%%", {}},
      {"abc%", {}},
      {"ab%5", {}},
      {"%\xC4\xE3|%d", {1}},
      // The 1,023-byte limit.
      {"%s", {a1999}},
      {std::string(1500, 'b'), {}},
      {std::string(1023, 'b'), {}},
      {std::string(1022, 'b'), {}},
      {"%2000d|", {1}},
      {"ab%.2000d", {1}},
      {"ab%02000d", {-1}},
      {"ab%.2000d", {-1}},
      {"%-2000d|", {1}},
      {"ab%-2000d|", {1}},
      {"ab%2000s", {"xy"}},
      {"ab%-2000s|", {"xy"}},
      {"%2000c", {'q'}},
      {"%.1020d", {1}},
      {"%.1023d", {1}},
      {"x%.1022d", {1}},
      {"%2000q", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config::FormatTemplate(c.tmpl, c.args.data(), c.args.size()), PlatformFormat(c.tmpl, c.args))
        << "template \"" << c.tmpl.substr(0, 60) << "\"";
  }
}

// Where the platform's result is a defect or depends on the pointer size, we
// keep a defined text instead.
TEST(TemplatePlatform, ExpectedDifferences) {
  // "#" with a decimal conversion: the platform writes a stray NUL after the digits.
  EXPECT_EQ(config::FormatTemplate("%#d|%#u|", {5, 6}), "5|6|");
  EXPECT_EQ(std::strlen(PlatformFormat("%#d|%#u|", 5, 6).c_str()), 1u);

  // %p prints the pointer-sized argument; no caller supplies a pointer.
  EXPECT_EQ(config::FormatTemplate("%p", {0x1234}), "%p");
  EXPECT_EQ(PlatformFormat("%p", reinterpret_cast<void*>(0x1234)), std::string(2 * sizeof(void*) - 4, '0') + "1234");
}

}  // namespace
