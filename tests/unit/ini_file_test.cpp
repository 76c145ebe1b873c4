#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using std::string_literals::operator""s;

TEST(IniFile, FindsValuesByTheRulesOfTheFormat) {
  const struct {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"plain", "[ui]\ncaption=Hi\n", "ui", "caption", "Hi"},
      {"section and key letter case", "[UI]\nCAPTIONx=40\n", "ui", "captionX", "40"},
      {"blanks and tabs around name, = and value", "[ui]\n \t caption \t= \t a b \t\n", "ui", "caption", "a b"},
      {"text after the first =", "[ui]\nurl=http://h/?a=b\n", "ui", "url", "http://h/?a=b"},
      {"quotes are kept", "[ui]\ncaption=\"quoted\"\n", "ui", "caption", "\"quoted\""},
      {"empty value is present", "[ui]\ncaption=\n", "ui", "caption", ""},
      {"blank value is present and empty", "[ui]\ncaption=   \n", "ui", "caption", ""},
      {"absent key", "[ui]\nother=1\n", "ui", "caption", std::nullopt},
      {"line without = names no key", "[ui]\ncaption\n", "ui", "caption", std::nullopt},
      {"first occurrence wins", "[ui]\ncaption=one\ncaption=two\n", "ui", "caption", "one"},
      {"comment line", "[ui]\n;caption=hidden\n", "ui", "caption", std::nullopt},
      {"indented comment line", "[ui]\n  ;caption=hidden\n", "ui", "caption", std::nullopt},
      {"key in another section", "[other]\ncaption=x\n[ui]\n", "ui", "caption", std::nullopt},
      {"key before any section", "caption=x\n[ui]\n", "ui", "caption", std::nullopt},
      {"only the first section of a name counts", "[ui]\na=1\n[x]\n[UI]\ncaption=late\n", "ui", "caption",
       std::nullopt},
      {"blanks inside the brackets", "[ ui ]\ncaption=x\n", "ui", "caption", "x"},
      {"text after the bracket", "[ui] junk\ncaption=x\n", "ui", "caption", "x"},
      {"the name runs to the last ]", "[ui]x]\ncaption=x\n", "ui]x", "caption", "x"},
      {"a head without ] is an ordinary line", "[ui]\n[other\ncaption=x\n", "ui", "caption", "x"},
      {"CR LF line ends", "[ui]\r\ncaption=x\r\nnext=y\r\n", "ui", "caption", "x"},
      {"lone CR ends a line", "[ui]\rcaption=x\rnext=y", "ui", "caption", "x"},
      {"no final line end", "[ui]\ncaption=x", "ui", "caption", "x"},
      {"line cut at NUL", "[ui]\ncaption=ab\0cd\n"s, "ui", "caption", "ab"},
      {"NUL hides the rest of its line only", "[ui]\n\0caption=no\ncaption=yes\n"s, "ui", "caption", "yes"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[ui]\ncaption=x\n", "ui", "caption", "x"},
      {"GBK bytes are kept", "[ui]\ncaption=\xC0\xBD\xB4\xA8\n", "ui", "caption", "\xC0\xBD\xB4\xA8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::IniFile::FromBytes(c.file).Find(c.section, c.key), c.value) << c.what;
  }
}

TEST(IniFile, ValuesAreCutAt4095Bytes) {
  const std::string exact(config::IniFile::kMaxValueBytes, 'v');
  const config::IniFile ini = config::IniFile::FromBytes("[ui]\nexact=" + exact + "\nlong=" + exact + "xyz\n");
  EXPECT_EQ(ini.Find("ui", "exact"), exact);
  EXPECT_EQ(ini.Find("ui", "long"), exact);
}

TEST(IniFile, ReadStringFallsBackOnlyWhenAbsent) {
  const config::IniFile ini = config::IniFile::FromBytes("[ui]\nempty=\nset=v\n");
  EXPECT_EQ(ini.ReadString("ui", "empty", "keep"), "");
  EXPECT_EQ(ini.ReadString("ui", "set", "keep"), "v");
  EXPECT_EQ(ini.ReadString("ui", "none", "keep"), "keep");
  EXPECT_EQ(ini.ReadString("nosection", "set", "keep"), "keep");
}

TEST(IniFile, ReadIntTakesTheLeadingNumber) {
  const struct {
    const char* line;
    int32_t value;
  } cases[] = {
      {"n=40", 40},        {"n=-7", -7},     {"n=+7", 7},  {"n=40px", 40},
      {"n=", 0},           {"n=abc", 0},     {"n=- 5", 0}, {"n= 12 ", 12},  // the value's blanks are trimmed first
      {"n=4294967297", 1},                                                  // 32-bit wrap-around
      {"n=0x10", 0},       {"other=3", -99},                                // absent: the fallback
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config::IniFile::FromBytes(std::string("[ui]\n") + c.line + "\n").ReadInt("ui", "n", -99), c.value)
        << c.line;
  }
}

TEST(IniFile, SectionLinesInFileOrderWithoutCommentsOrBlankLines) {
  const config::IniFile ini = config::IniFile::FromBytes(
      "[forceupdate]\nlatest = 1.6.5.2288\n\n;0=2\n1.6.5.2282\nLATEST=9\n[ui]\ncaption=x\n[ForceUpdate]\nurl=u\n");
  const std::vector<std::string> expected = {"latest=1.6.5.2288", "1.6.5.2282", "LATEST=9"};
  EXPECT_EQ(ini.SectionLines("forceupdate"), expected);
  EXPECT_TRUE(ini.SectionLines("missing").empty());
}

TEST(IniFile, SectionTextStopsBeforeTheLineThatWouldPassTheCap) {
  // Each line "kNNNN=" + value takes its length plus a NUL; the list ends with one more NUL.
  const std::string value(994, 'v');  // lines of 1,000 bytes + NUL
  std::string file = "[s]\n";
  for (int i = 0; i < 40; ++i) file += "k" + std::to_string(1000 + i) + "=" + value + "\n";
  const std::vector<std::string> lines = config::IniFile::FromBytes(file).SectionLines("s");
  ASSERT_EQ(lines.size(), 32u);  // 32 * 1,001 + 1 = 32,033 fits; a 33rd would pass 32,767
  EXPECT_EQ(lines.back(), "k1031=" + value);

  // A line exactly filling the cap is kept whole.
  const std::string filling(config::IniFile::kMaxSectionBytes - 1 - 1 - 2, 'w');
  EXPECT_EQ(config::IniFile::FromBytes("[s]\nk=" + filling + "\n").SectionLines("s").size(), 1u);
  EXPECT_TRUE(config::IniFile::FromBytes("[s]\nk=" + filling + "w\n").SectionLines("s").empty());
}

TEST(IniFile, GarbageLoadsWithoutFindingAnything) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  const config::IniFile ini = config::IniFile::FromBytes(garbage + "[\n]\n[\n=\n==\n[]\n=x\n");
  EXPECT_FALSE(ini.Find("ui", "caption"));
  EXPECT_EQ(config::IniFile::FromBytes("[]\n=x\n").Find("", ""), "x");  // empty names are names too
}

TEST(IniFile, EntriesKnowTheirLinesAndRepeatedSectionsAreKeptApart) {
  // CR LF, LF and lone CR each end one line; a NUL hides only the rest of its line.
  const config::IniFile ini = config::IniFile::FromBytes(
      "\xEF\xBB\xBF; head\r\n[ui]\r\ncaption=one\n\ncaption=two\rbare\r\n[x]\n[UI]\ncaption=three\0x\n"s);
  const config::IniFile::Entry* first = ini.FindEntry("ui", "CAPTION");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->line, 3);
  const config::IniFile::Section* ui = ini.FindSection("ui");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->line, 2);
  ASSERT_EQ(ui->entries.size(), 3u);
  EXPECT_EQ(ui->entries[1].line, 5);
  EXPECT_EQ(ui->entries[2].key, "bare");
  EXPECT_FALSE(ui->entries[2].hasValue);
  EXPECT_EQ(ui->entries[2].line, 6);
  EXPECT_EQ(ini.Sections().size(), 2u);

  ASSERT_EQ(ini.RepeatedSections().size(), 1u);
  const config::IniFile::Section& repeated = ini.RepeatedSections()[0];
  EXPECT_EQ(repeated.name, "UI");
  EXPECT_EQ(repeated.line, 8);
  ASSERT_EQ(repeated.entries.size(), 1u);
  EXPECT_EQ(repeated.entries[0].value, "three");
  EXPECT_EQ(repeated.entries[0].line, 9);
  EXPECT_EQ(ini.Find("ui", "caption"), "one") << "a repeated head is still never read";
}

TEST(IniFile, EntriesKeepTheWholeValueThatFindCuts) {
  const std::string value(config::IniFile::kMaxValueBytes + 5, 'v');
  const config::IniFile ini = config::IniFile::FromBytes("[ui]\ncaption=" + value + "\n");
  EXPECT_EQ(ini.FindEntry("ui", "caption")->value, value);
  EXPECT_EQ(ini.Find("ui", "caption")->size(), config::IniFile::kMaxValueBytes);
}

}  // namespace
