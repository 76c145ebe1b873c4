// The INI reader against the platform's GetPrivateProfileStringA and
// GetPrivateProfileSectionA on small files in a temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_file.h"

namespace {

using std::string_literals::operator""s;

// Passed to the platform as the default value, so getting it back means the key was not found. An
// empty string could not do this job: "caption=" gives an empty value that is present. The leading
// control byte keeps it unlike the values in these test files.
constexpr char kAbsent[] = "\x01<absent>";

class IniPlatform : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // GetTempPathA returns a path that already ends in a backslash, so the name is simply
    // appended. The process id keeps test processes running at the same time apart. The path must
    // be a full one, because the profile functions look for a bare file name in the Windows
    // folder.
    folder_ = std::string(temp) + "pdrop_ini_test_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    // The files go first, since RemoveDirectoryA removes only an empty folder.
    for (const std::string& path : written_) DeleteFileA(path.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  // A new file name every time: the platform caches the files it has read.
  std::string Write(const std::string& bytes) {
    const std::string path = folder_ + "case" + std::to_string(written_.size()) + ".ini";
    // Binary mode keeps the bytes as given. In text mode each "\n" would be written as "\r\n", and
    // the line end cases would no longer show the platform what IniFile sees.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
    // recorded here and the writing is skipped.
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    // Recorded even when the open failed: the count numbers the files, so the next call in this
    // test still gets a different name.
    written_.push_back(path);
    return path;
  }

  static std::optional<std::string> PlatformFind(const std::string& path, const char* section, const char* key) {
    std::vector<char> buffer(config::IniFile::kMaxValueBytes + 1);
    const DWORD length =
        GetPrivateProfileStringA(section, key, kAbsent, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    const std::string value(buffer.data(), length);
    if (value == kAbsent) return std::nullopt;
    return value;
  }

  static std::vector<std::string> PlatformSection(const std::string& path, const char* section) {
    std::vector<char> buffer(config::IniFile::kMaxSectionBytes, '\0');
    const DWORD length =
        GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    std::vector<std::string> lines;
    for (DWORD at = 0; at < length && buffer[at] != '\0';) {
      lines.emplace_back(buffer.data() + at);
      at += static_cast<DWORD>(lines.back().size()) + 1;
    }
    return lines;
  }

  std::string folder_;
  std::vector<std::string> written_;
};

// There is no expected value here: the platform's own answer is the expectation.
struct LookupCase {
  const char* what;
  // A std::string, not a C string, because some cases hold zero bytes. Those literals need the s
  // suffix; without it the text would end at the first zero.
  std::string file;
  const char* section;
  const char* key;
};

TEST_F(IniPlatform, ValuesMatchGetPrivateProfileStringA) {
  const std::string long5000(5000, 'v');
  const LookupCase cases[] = {
      {"plain", "[ui]\ncaption=Hi\n", "ui", "caption"},
      {"section and key letter case", "[UI]\nCAPTIONx=40\n", "ui", "captionX"},
      {"blanks and tabs around", "[ui]\n \t caption \t= \t a b \t\n", "ui", "caption"},
      {"text after the first =", "[ui]\nurl=http://h/?a=b\n", "ui", "url"},
      {"empty value", "[ui]\ncaption=\n", "ui", "caption"},
      {"absent key", "[ui]\nother=1\n", "ui", "caption"},
      {"absent section", "[other]\ncaption=1\n", "ui", "caption"},
      {"first occurrence wins", "[ui]\ncaption=one\ncaption=two\n", "ui", "caption"},
      {"comment line", "[ui]\n;caption=hidden\n", "ui", "caption"},
      {"indented comment line", "[ui]\n  ;caption=hidden\n", "ui", "caption"},
      {"key before any section", "caption=x\n[ui]\n", "ui", "caption"},
      {"repeated section head", "[ui]\na=1\n[x]\n[UI]\ncaption=late\n", "ui", "caption"},
      {"repeated head, first wins", "[ui]\ncaption=early\n[UI]\ncaption=late\n", "ui", "caption"},
      {"blanks inside the brackets", "[ ui ]\ncaption=x\n", "ui", "caption"},
      {"text after the bracket", "[ui] junk\ncaption=x\n", "ui", "caption"},
      {"CR LF line ends", "[ui]\r\ncaption=x\r\nnext=y\r\n", "ui", "caption"},
      {"no final line end", "[ui]\ncaption=x", "ui", "caption"},
      {"GBK value", "[ui]\ncaption=\xC0\xBD\xB4\xA8\xCF\xC2\xD4\xD8\xC6\xF7 2010\n", "ui", "caption"},
      {"value of 4,095 bytes", "[ui]\ncaption=" + long5000.substr(0, 4095) + "\n", "ui", "caption"},
      {"value of 5,000 bytes is cut", "[ui]\ncaption=" + long5000 + "\n", "ui", "caption"},
      {"quote inside", "[ui]\ncaption=a \"b\" c\n", "ui", "caption"},
      {"line without =", "[ui]\ncaption\n", "ui", "caption"},
      {"empty key name", "[ui]\n=x\n", "ui", ""},
      {"lone CR ends a line", "[ui]\rcaption=x\rnext=y", "ui", "caption"},
      {"NUL in a value", "[ui]\ncaption=ab\0cd\n"s, "ui", "caption"},
      {"NUL before a line", "[ui]\n\0caption=no\ncaption=yes\n"s, "ui", "caption"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[ui]\ncaption=x\n", "ui", "caption"},
      {"head without ]", "[ui\ncaption=x\n", "ui", "caption"},
      {"head without ] is an ordinary line", "[ui]\n[other\ncaption=x\n", "ui", "caption"},
      {"head without ] with =", "[ui]\n[other=1\n", "ui", "[other"},
      {"head with two ]", "[ui]x]\ncaption=x\n", "ui", "caption"},
      {"head with two ], the longer name", "[ui]x]\ncaption=x\n", "ui]x", "caption"},
      {"tab and form feed", "[ui]\n\fcaption=x\f\n", "ui", "caption"},
  };
  for (const LookupCase& c : cases) {
    const std::string path = Write(c.file);
    EXPECT_EQ(config::IniFile::FromBytes(c.file).Find(c.section, c.key), PlatformFind(path, c.section, c.key))
        << c.what;
  }
}

TEST_F(IniPlatform, SectionsMatchGetPrivateProfileSectionA) {
  const std::string files[] = {
      "[forceupdate]\nlatest=1.6.5.2288\n1.6.5.2282=1\n",
      "[ForceUpdate]\n  latest  =  1.6.5.2288  \n\n;0=2\n0=2\r\n[ui]\ncaption=x\n",
      "[forceupdate]\nlatest=1\nLATEST=2\nlatest=3\n",
      "[forceupdate]\nurl=http://h/a=b\n=empty name\n",
      "[forceupdate]\n" + std::string(3000, 'k') + "=1\n",
      "[forceupdate]\nlatest=1\n[other]\nx=1\n[FORCEUPDATE]\nurl=u\n",
      "[forceupdate]\n1.6.5.2282\n  spaced  =  5  \n",
  };
  for (const std::string& file : files) {
    const std::string path = Write(file);
    EXPECT_EQ(config::IniFile::FromBytes(file).SectionLines("forceupdate"), PlatformSection(path, "forceupdate"))
        << file;
  }
  // Whole lines up to the cap: 32 lines of 1,000 bytes fit, the 33rd would not.
  std::string big = "[s]\n";
  for (int i = 0; i < 32; ++i) big += "k" + std::to_string(1000 + i) + "=" + std::string(994, 'v') + "\n";
  EXPECT_EQ(config::IniFile::FromBytes(big).SectionLines("s"), PlatformSection(Write(big), "s"));
}

TEST_F(IniPlatform, IntegersMatchGetPrivateProfileIntA) {
  for (const char* line : {"n=40", "n=-7", "n=+7", "n=40px", "n=abc", "n= 12 ", "other=1", "n=-", "n=- 5",
                           "n=99999999999", "n=4294967297"}) {
    const std::string file = std::string("[ui]\n") + line + "\n";
    EXPECT_EQ(config::IniFile::FromBytes(file).ReadInt("ui", "n", 99),
              static_cast<int32_t>(GetPrivateProfileIntA("ui", "n", 99, Write(file).c_str())))
        << line;
  }
}

// Where the platform does otherwise than the configuration format fixes, or
// where its result would corrupt an entry, we keep the format's reading.
TEST_F(IniPlatform, ExpectedDifferences) {
  {  // The platform strips the quotes around a value; the format keeps them.
    const std::string file = "[ui]\ncaption=\"quoted\"\ndescription='single'\n";
    const config::IniFile ini = config::IniFile::FromBytes(file);
    const std::string path = Write(file);
    EXPECT_EQ(ini.Find("ui", "caption"), "\"quoted\"");
    EXPECT_EQ(PlatformFind(path, "ui", "caption"), "quoted");
    EXPECT_EQ(ini.Find("ui", "description"), "'single'");
    EXPECT_EQ(PlatformFind(path, "ui", "description"), "single");
  }
  {  // The line that passes the section's 32,767 bytes: the platform keeps its start,
     // which may cut a force-update name ("1.6.5.2282" read as "1.6.5.22"); we
     // leave the whole line out.
    std::string file = "[s]\n";
    for (int i = 0; i < 32; ++i) file += "k" + std::to_string(1000 + i) + "=" + std::string(994, 'v') + "\n";
    file += std::string(725, 'x') + "1.6.5.2282=1\n";
    const std::vector<std::string> ours = config::IniFile::FromBytes(file).SectionLines("s");
    const std::vector<std::string> platform = PlatformSection(Write(file), "s");
    EXPECT_EQ(ours.size(), 32u);
    ASSERT_EQ(platform.size(), 33u);
    EXPECT_EQ(platform.back(), std::string(725, 'x') + "1.6.5.22");
    EXPECT_EQ(std::vector<std::string>(platform.begin(), platform.end() - 1), ours);
  }
  {  // A present empty number: 0 by the decimal reading rule, the default on the platform.
    const std::string file = "[ui]\nn=\n";
    EXPECT_EQ(config::IniFile::FromBytes(file).ReadInt("ui", "n", 99), 0);
    EXPECT_EQ(GetPrivateProfileIntA("ui", "n", 99, Write(file).c_str()), 99u);
  }
  {  // Numbers are decimal; the platform also reads "0x" hexadecimal.
    const std::string file = "[ui]\nn=0x10\n";
    EXPECT_EQ(config::IniFile::FromBytes(file).ReadInt("ui", "n", 99), 0);
    EXPECT_EQ(GetPrivateProfileIntA("ui", "n", 99, Write(file).c_str()), 16u);
  }
}

}  // namespace
