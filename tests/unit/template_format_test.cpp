#include "config/template_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using std::string_literals::operator""s;

struct Case {
  const char* tmpl;
  std::vector<config::TemplateArg> args;
  // A std::string, because the %c case expects a NUL inside the text, where a C string would end.
  std::string expected;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(config::FormatTemplate(c.tmpl, c.args.data(), c.args.size()), c.expected)
        << "template \"" << c.tmpl << "\"";
  }
}

// Expected texts are what the platform's formatter gives for the same call.
TEST(TemplateFormat, WellFormedTemplatesFormatLikeThePlatform) {
  ExpectAll({
      {"下载速度: %s/s, 剩余时间 %d 秒", {"12.5 KB", 40}, "下载速度: 12.5 KB/s, 剩余时间 40 秒"},
      {"%d|%i|%u|%x|%X", {-5, 7, -1, 255, 0xabcdef}, "-5|7|4294967295|ff|ABCDEF"},
      {"%d %i", {INT32_MIN, 0}, "-2147483648 0"},
      {"%5d|%-5d|%05d|%-05d|", {5, 5, -5, -5}, "    5|5    |-0005|-5   |"},
      {"%.3d|%8.3d|%08.3d|%.5d|%010.5d|", {5, -5, 5, -42, 42}, "005|     -05|00000005|-0042|0000000042|"},
      {"%.0d|%.d|%.3u", {0, 3, 7}, "0|3|007"},
      {"%#x|%#X|%#x|%#08x|%#5x|%#05x|%-#8x|%#.4x|",
       {255, 255, 0, 31, 1, 1, 255, 255},
       "0xff|0XFF|0x0|0x0000001f|    0x1|0x00001|0xff      |0x00ff|"},
      {"%05x|%05X|%-8.3x|", {0xab, 0xab, 10}, "000ab|000AB|00a     |"},
      {"%ld %li %lu %lx %hd %hu %hx %I32d",
       {-3, -4, -5, -6, 70000, 70000, 70000, 9},
       "-3 -4 4294967291 fffffffa 70000 70000 11170 9"},
      {"%s|%5s|%-5s|%05s|%.2s|%.0s|%3.1s|%hs|%hS",
       {"ab", "ab", "ab", "ab", "abc", "abc", "abc", "h", "H"},
       "ab|   ab|ab   |   ab|ab|abc|  a|h|H"},
      {"%c|%5c|%-5c|%05c|%.3c|%hc|%hC", {'x', 'x', 'x', 'x', 'c', 'y', 'Y'}, "x|    x|x    |    x|c|y|Y"},
      {"%c|%d", {0, 7}, "\0|7"s},  // a NUL character is written like any other
      {"%d%%%d|%%|100%%", {1, 2}, "1%2|%|100%"},
      {"正在准备下载 %s", {"\xC6\xF7"}, "正在准备下载 \xC6\xF7"},
      {"no conversions", {}, "no conversions"},
  });
}

TEST(TemplateFormat, UnknownConversionsPrintTheirCharacterLikeThePlatform) {
  // An unknown conversion reads no argument, so in "%*d|%d" the star is printed and 5 goes to the
  // later %d. Flags are taken in the order -, #, 0, once each: in %#-5x the - comes too late and
  // is itself the unknown character.
  ExpectAll({
      {"%q%d", {5}, "q5"},
      {"%n%d", {5}, "n5"},  // no %n: nothing is written anywhere
      {"%f|%d", {5}, "f|5"},
      {"%*d|%d", {5, 6}, "*d|5"},
      {"%+d|% d|%o|", {}, "+d| d|o|"},
      {"%5q|%05q|%-5q|", {}, "     q|     q|q|"},  // padded as if empty, then the character
      {"%0-5d|%#-5x|%##x|", {}, "-5d|-5x|#x|"},
      {"%l|%h|%.|%5|%l5d|", {}, "|||     |5d|"},
      {"%lld|%hhd|%Lu|%I6d|", {}, "ld|hd|Lu|6d|"},
      {"abc%", {}, "abc"},
      {"ab%5", {}, "ab     "},
      {"%%%", {}, "%"},
      {"%\xC4\xE3|", {}, "\xC4\xE3|"},
  });
}

TEST(TemplateFormat, MissingOrMismatchedArgumentsAreShownAsWritten) {
  // An unfilled conversion is copied whole, flags and width included. Wide forms, %p, %I64d and
  // %Id are shown as written even when an argument is there, but still use it up: with 1, 2, 3, 4
  // the closing %d prints 4.
  ExpectAll({
      {"%s and %d", {}, "%s and %d"},
      {"%s, %d, %s", {"a", 1}, "a, 1, %s"},
      {"%d then %s", {"text", 5}, "%d then %s"},  // each mismatch uses up its argument
      {"%s/%d", {5, "x"}, "%s/%d"},
      {"%-20s|%08.3x", {7, "t"}, "%-20s|%08.3x"},
      {"%c", {"text"}, "%c"},
      {"%S|%C|%ls|%lc|%ws|%wc|%lS|%lC", {"a", 1, "b", 2, "c", 3, "d", 4}, "%S|%C|%ls|%lc|%ws|%wc|%lS|%lC"},
      {"%p|%I64d|%Id|%d", {1, 2, 3, 4}, "%p|%I64d|%Id|4"},
  });
}

TEST(TemplateFormat, TextsAndTemplatesEndAtTheirFirstNul) {
  const std::string text = "ab\0cd"s;
  const config::TemplateArg arg(text);
  EXPECT_EQ(config::FormatTemplate("[%s]", &arg, 1), "[ab]");
  EXPECT_EQ(config::FormatTemplate("x\0%s"s, &arg, 1), "x");
}

TEST(TemplateFormat, OutputStopsAt1023BytesAndHugeCountsAreCutToTheRoomLeft) {
  const std::string a1999(1999, 'a');
  ExpectAll({
      {"%s", {a1999}, std::string(1023, 'a')},
      {"%2000d|", {1}, std::string(1022, ' ') + "1"},
      {"ab%.2000d", {1}, "ab" + std::string(1020, '0') + "1"},
      {"ab%02000d", {-1}, "ab-" + std::string(1019, '0') + "1"},
      {"%-2000d|", {1}, "1" + std::string(1022, ' ')},
      {"ab%2000s", {"xy"}, "ab" + std::string(1019, ' ') + "xy"},
      {"ab%-2000s|", {"xy"}, "abxy" + std::string(1019, ' ')},
      {"%2000c", {'q'}, std::string(1022, ' ') + "q"},
      {"%.1020d", {1}, std::string(1019, '0') + "1"},
      {"%99999999999999999999d", {1}, std::string(1022, ' ') + "1"},
  });
  EXPECT_EQ(config::FormatTemplate(std::string(1500, 'b'), nullptr, 0), std::string(1023, 'b'));
  EXPECT_EQ(config::FormatTemplate(std::string(1022, 'b'), nullptr, 0), std::string(1022, 'b'));
  std::string many;
  for (int i = 0; i < 600; ++i) many += "%s";
  EXPECT_EQ(config::FormatTemplate(many, {"x"}), ("x" + many.substr(2)).substr(0, 1023));  // the rest shown as written
}

}  // namespace

TEST(TemplateConversions, ListEveryPercentButDoublesWithWhatItReads) {
  using Kind = config::TemplateArg::Kind;
  const struct {
    const char* tmpl;
    std::vector<std::tuple<size_t, std::string, bool, std::optional<Kind>>> conversions;
  } cases[] = {
      {"speed %s/s, %d s", {{6, "%s", true, Kind::kText}, {12, "%d", true, Kind::kInteger}}},
      {"100%% %-08.3x|%hc", {{6, "%-08.3x", true, Kind::kInteger}, {14, "%hc", true, Kind::kInteger}}},
      {"%S %ls %I64d %p",
       {{0, "%S", true, std::nullopt},
        {3, "%ls", true, std::nullopt},
        {7, "%I64d", true, std::nullopt},
        {13, "%p", true, std::nullopt}}},
      {"50% off", {{2, "%", false, std::nullopt}}},
      {"%5q and 100%", {{0, "%5", false, std::nullopt}, {11, "%", false, std::nullopt}}},
      {"plain", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::tuple<size_t, std::string, bool, std::optional<Kind>>> found;
    for (const config::TemplateConversion& conversion : config::TemplateConversions(c.tmpl)) {
      found.emplace_back(conversion.offset, std::string(conversion.text), conversion.readsArgument, conversion.wants);
    }
    EXPECT_EQ(found, c.conversions) << c.tmpl;
  }
  EXPECT_EQ(config::TemplateConversions("%s\0%d"s).size(), 1u) << "the template ends at its first NUL";
}
