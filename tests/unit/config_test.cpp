#include "config/configuration.h"

#include <gtest/gtest.h>

#include "config/endpoints.h"
#include "config/number_text.h"

namespace {

TEST(Configuration, InitialValues) {
  const config::Configuration config;
  EXPECT_EQ(config.caption, "\xC0\xBD\xB4\xA8\xCF\xC2\xD4\xD8\xC6\xF7 2010");  // GBK bytes
  EXPECT_EQ(config.progress, "下载速度: %s/s, 剩余时间 %d 秒");
  EXPECT_EQ(config.headerurl, config::endpoints::DefaultHeaderUrl());
  EXPECT_EQ(config.failureText, "下载失败，请检查网络连接后点击重试");
  for (const std::string* text :
       {&config.headerImg, &config.backgroundImg, &config.backgroundMask, &config.closeImg, &config.minimizeImg,
        &config.cancel, &config.webLink1URL, &config.webLink1Text, &config.webLink1Color, &config.webLink2URL,
        &config.webLink2Text, &config.webLink2Color, &config.descriptionColor, &config.CaptionColor,
        &config.ProgressColor, &config.description}) {
    EXPECT_EQ(*text, "");
  }
  for (int32_t number :
       {config.imgHeaderX, config.imgHeaderY, config.imgCloseX, config.imgCloseY, config.captionX, config.captionY,
        config.webLink1X, config.webLink1Y, config.webLink2X, config.webLink2Y, config.closeX, config.closeY,
        config.closeW, config.closeH, config.minimizeX, config.minimizeY, config.minimizeW, config.minimizeH}) {
    EXPECT_EQ(number, 0);
  }
  EXPECT_TRUE(config.forceUpdateList.empty());
  EXPECT_EQ(config.InstallerUrl(), config::endpoints::DefaultInstallerUrl());
  for (const char* installed : {"0", "1.6.5.2282"}) {
    EXPECT_TRUE(config.IsLatest(installed)) << installed;
    EXPECT_FALSE(config.IsForcedUpdate(installed)) << installed;
    EXPECT_FALSE(config.MustUninstall(installed)) << installed;
  }
}

TEST(Configuration, EveryUiKeyFeedsItsFieldWhateverTheLetterCase) {
  config::Configuration config;
  config.LoadFromIniBytes(
      "[UI]\n"
      "HEADERIMG=h\nbackgroundimg=b\nbackgroundMask=m\ncloseImg=c\nminimizeImg=n\ncancel=x\nprogress=p\n"
      "caption=t\nheaderURL=u\nFAILURETEXT=f\ncaptionColor=#1\ndescriptioncolor=#2\nprogressColor=#3\ndescription=d\n"
      "Weblink1URL=l1\nWeblink1Text=t1\nWeblink1Color=c1\nwebLink2url=l2\nwebLink2text=t2\nwebLink2color=c2\n"
      "captionx=40\nCAPTIONY=10\nimgHeaderX=9\nimgHeaderY=35\nimgCloseX=1\nimgCloseY=2\nWeblink1X=45\n"
      "Weblink1Y=181\nwebLink2X=3\nwebLink2Y=4\ncloseX=341\ncloseY=-1\ncloseW=48\ncloseH=21\nminimizeX=298\n"
      "minimizeY=5\nminimizeW=47\nminimizeH=20\n");
  EXPECT_EQ(config.headerImg + config.backgroundImg + config.backgroundMask + config.closeImg + config.minimizeImg +
                config.cancel + config.progress + config.caption + config.headerurl + config.failureText,
            "hbmcnxptuf");
  EXPECT_EQ(config.CaptionColor + config.descriptionColor + config.ProgressColor + config.description, "#1#2#3d");
  EXPECT_EQ(config.webLink1URL + config.webLink1Text + config.webLink1Color + config.webLink2URL + config.webLink2Text +
                config.webLink2Color,
            "l1t1c1l2t2c2");
  const int32_t numbers[] = {config.captionX,  config.captionY,  config.imgHeaderX, config.imgHeaderY, config.imgCloseX,
                             config.imgCloseY, config.webLink1X, config.webLink1Y,  config.webLink2X,  config.webLink2Y,
                             config.closeX,    config.closeY,    config.closeW,     config.closeH,     config.minimizeX,
                             config.minimizeY, config.minimizeW, config.minimizeH};
  const int32_t expected[] = {40, 10, 9, 35, 1, 2, 45, 181, 3, 4, 341, -1, 48, 21, 298, 5, 47, 20};
  EXPECT_TRUE(std::equal(std::begin(numbers), std::end(numbers), std::begin(expected)));
}

TEST(Configuration, LaterFilesChangeOnlyWhatTheyName) {
  config::Configuration config;
  config.LoadFromIniBytes("[ui]\ncaption=First\ncaptionX=40\n[forceupdate]\nlatest=1.6.5.2282\n0=2\n");
  config.LoadFromIniBytes("[ui]\ndescription=Second\n[forceupdate]\nLatest=1.6.5.2288\n");
  EXPECT_EQ(config.caption, "First");
  EXPECT_EQ(config.captionX, 40);
  EXPECT_EQ(config.description, "Second");
  const std::vector<std::string> expected = {"Latest=1.6.5.2288", "0=2"};  // replaced in place, not appended
  EXPECT_EQ(config.forceUpdateList, expected);

  config.LoadFromIniBytes("[ui]\ncaption=\ncaptionX=\n");
  EXPECT_EQ(config.caption, "");
  EXPECT_EQ(config.captionX, 0);  // a present empty number reads as 0

  config.LoadFromIniBytes("");  // an empty answer changes nothing
  EXPECT_EQ(config.description, "Second");
  EXPECT_EQ(config.forceUpdateList, expected);
}

TEST(Configuration, LoadsAFileWithWindowsLineEnds) {
  config::Configuration config;
  config.LoadFromIniBytes("[ui]\r\ncaption=From file\r\n[forceupdate]\r\nurl=http://127.0.0.1/i.exe\r\n");
  EXPECT_EQ(config.caption, "From file");
  EXPECT_EQ(config.InstallerUrl(), "http://127.0.0.1/i.exe");
}

TEST(Configuration, ForceEntriesAreReadByName) {
  config::Configuration config;
  config.LoadFromIniBytes(
      "[forceupdate]\n"
      "1.6.5.2282\n"             // no "=": level 1
      "dup=first\ndup=second\n"  // the value of the first
      "  spaced  =  5  \n"
      ";0=9\n");
  const std::vector<std::string> expected = {"1.6.5.2282=1", "dup=first", "spaced=5"};
  EXPECT_EQ(config.forceUpdateList, expected);
  EXPECT_EQ(config.FindForceEntry("DUP"), "first");
  EXPECT_EQ(config.FindForceEntry("du"), std::nullopt);  // a prefix of a name is not the name
  EXPECT_EQ(config.FindForceEntry(""), std::nullopt);
  EXPECT_EQ(config.ForceLevel("0"), 0);  // the commented "0" entry does not exist
}

TEST(Configuration, ForceLevels) {
  const struct {
    const char* section;
    const char* installed;
    int32_t level;
  } cases[] = {
      {"1.6.5.2282=1\n0=2\n", "1.6.5.2282", 1},
      {"1.6.5.2282=1\n0=2\n", "1.6.5.2288", 2},
      {"1.6.5.2282=1\n0=2\n", "0", 2},
      {"1.6.5.2282=1\n0=2\n", "", 2},              // no version information
      {"1.6.5.2282=0\n0=2\n", "1.6.5.2282", 0},    // a listed level 0 is not overridden
      {"1.6.5.2282=1\n", "01.6.5.2282", 0},        // names compare as text
      {"1.6.5.2282=abc\n0=2\n", "1.6.5.2282", 0},  // a word reads 0
      {"1.6.5.2282= 3\n", "1.6.5.2282", 3},        // blanks after "=" are not part of the value
      {"1.6.5.2282=-1\n0=2\n", "1.6.5.2282", -1},
      {"1.6.5.2282=2x\n", "1.6.5.2282", 2},
      {"", "0", 0},
  };
  for (const auto& c : cases) {
    config::Configuration config;
    config.LoadFromIniBytes(std::string("[forceupdate]\n") + c.section);
    EXPECT_EQ(config.ForceLevel(c.installed), c.level) << c.section << " / " << c.installed;
    EXPECT_EQ(config.IsForcedUpdate(c.installed), c.level >= 1);
    EXPECT_EQ(config.MustUninstall(c.installed), c.level >= 2);
  }
}

TEST(Configuration, IsLatestComparesParsedVersions) {
  config::Configuration config;
  config.LoadFromIniBytes("[forceupdate]\nlatest=1.6.5.2288\n");
  EXPECT_TRUE(config.IsLatest("1.6.5.2288"));
  EXPECT_TRUE(config.IsLatest("1.7.0.0"));
  EXPECT_FALSE(config.IsLatest("1.6.5.2282"));
  EXPECT_FALSE(config.IsLatest("0"));
  EXPECT_FALSE(config.IsLatest(""));

  config::Configuration twoParts;
  twoParts.LoadFromIniBytes("[forceupdate]\nlatest=1.7\n");  // reads as 0.0.1.7
  EXPECT_TRUE(twoParts.IsLatest("1.6.5.2282"));
}

TEST(Configuration, ColorFromText) {
  const struct {
    const char* text;
    uint32_t color;
  } cases[] = {
      {"#1b5d9b", 0x9B5D1B},    {"#ffffff", 0xFFFFFF}, {"#FFFFFF", 0xFFFFFF}, {"1b5d9b", 0xFFFFFF},
      {"", 0xFFFFFF},           {"#12", 0x000012},     {"#123", 0x0312},      {"#", 0},
      {"#1g5d9b", 0x9B5D1},  // reading stops at the first non-hex digit of "9b5d1g"
      {"#585858xyz", 0x585858},
  };
  for (const auto& c : cases) EXPECT_EQ(config::ColorFromText(c.text), c.color) << c.text;
}

TEST(NumberText, ReadLeadingInt) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"12", 12},
      {"+12", 12},
      {"-12", -12},
      {"12ab", 12},
      {" 12", 0},
      {"-", 0},
      {"+-1", 0},
      {"abc", 0},
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967296", 0},
      {"99999999999999999999", 1661992959},
  };
  for (const auto& c : cases) EXPECT_EQ(config::ReadLeadingInt(c.text), c.value) << c.text;
}

}  // namespace
