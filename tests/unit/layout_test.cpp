#include "ui/layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/configuration.h"

namespace ui {
namespace {

std::string Str(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Fixed inputs behind the numbers below. The client size of 384x162 is what remains of the framed
// 400x200 window, and the link text sizes become the link label sizes unchanged.
PlatformMetrics Metrics() {
  PlatformMetrics metrics;
  metrics.framedClientSize = {384, 162};
  metrics.screenSize = {1024, 768};
  metrics.link1TextSize = {120, 12};
  metrics.link2TextSize = {60, 12};
  return metrics;
}

// The position keys of the sample configuration file.
config::Configuration SampleConfiguration() {
  config::Configuration config;
  config.imgHeaderX = 9;
  config.imgHeaderY = 35;
  config.captionX = 40;
  config.captionY = 10;
  config.webLink1X = 45;
  config.webLink1Y = 181;
  config.closeX = 341;
  config.closeY = 0;
  config.closeW = 48;
  config.closeH = 21;
  config.minimizeX = 298;
  config.minimizeY = 0;
  config.minimizeW = 48;
  config.minimizeH = 21;
  return config;
}

// Sets the fetched flag as well as the size, because a picture counts as shown only when both are
// present.
SkinPictures HeaderOnly(Size header) {
  SkinPictures pictures;
  pictures.headerFetched = true;
  pictures.header = header;
  return pictures;
}

}  // namespace

TEST(WindowLayout, WithoutPicturesOrPositionKeysTheTextBlockHangsUnderTheDefaultHeaderBounds) {
  const WindowLayout layout = ComputeWindowLayout(config::Configuration(), SkinPictures(), Metrics());
  EXPECT_EQ(Str(layout.window), "(312,284) 400x200");
  EXPECT_FALSE(layout.frameless);
  EXPECT_TRUE(layout.headerHidden);
  EXPECT_EQ(Str(layout.headerArea), "(0,28) 64x80");
  EXPECT_EQ(Str(layout.descriptionLabel), "(5,113) 54x20");
  EXPECT_EQ(Str(layout.progressBar), "(5,138) 54x20");
  EXPECT_EQ(Str(layout.progressLabel), "(5,163) 54x20");
  EXPECT_EQ(Str(layout.closeButton), "(0,0) 64x64");
  EXPECT_EQ(Str(layout.minimizeButton), "(0,0) 64x64");
  EXPECT_EQ(Str(layout.captionLabel), "(5,5) 374x20") << "client width 384 less 10";
  // Each link below the control created before it: the minimise button, then link 1.
  EXPECT_EQ(Str(layout.link1Label), "(5,74) 120x12");
  EXPECT_EQ(Str(layout.link2Label), "(5,91) 60x12");
}

TEST(WindowLayout, SampleConfigurationWithAHeaderPicture) {
  const WindowLayout layout = ComputeWindowLayout(SampleConfiguration(), HeaderOnly({372, 80}), Metrics());
  EXPECT_FALSE(layout.headerHidden);
  EXPECT_EQ(Str(layout.headerArea), "(9,35) 372x80");
  // The text block follows the configured header: left 9 + 5 = 14, top 35 + 80 + 5 = 120, width
  // 372 - 10 = 362.
  EXPECT_EQ(Str(layout.descriptionLabel), "(14,120) 362x20");
  EXPECT_EQ(Str(layout.progressBar), "(14,145) 362x20");
  EXPECT_EQ(Str(layout.progressLabel), "(14,170) 362x20");
  EXPECT_EQ(Str(layout.closeButton), "(341,0) 48x21");
  EXPECT_EQ(Str(layout.minimizeButton), "(298,0) 48x21");
  EXPECT_EQ(Str(layout.captionLabel), "(40,10) 374x20");
  EXPECT_EQ(Str(layout.link1Label), "(45,181) 120x12");
  // Link 2 stays at 91 although link 1 moved to 181 and the minimise button shrank to 21 high. Its
  // default place comes from the positions the controls were created with, not from those the keys
  // give them later.
  EXPECT_EQ(Str(layout.link2Label), "(5,91) 60x12");
}

TEST(WindowLayout, BackgroundPictureRemovesTheFrameAndKeepsTheDefaultCentring) {
  SkinPictures pictures;
  pictures.background = {390, 200};
  const WindowLayout layout = ComputeWindowLayout(config::Configuration(), pictures, Metrics());
  EXPECT_TRUE(layout.frameless);
  EXPECT_EQ(Str(layout.window), "(312,284) 390x200");
  EXPECT_EQ(layout.clientSize.width, 390);
  EXPECT_EQ(layout.clientSize.height, 200);
  EXPECT_EQ(layout.captionLabel.width, 380);

  // A screen smaller than the window: halved with rounding toward minus infinity.
  PlatformMetrics small = Metrics();
  small.screenSize = {299, 149};
  EXPECT_EQ(Str(ComputeWindowLayout(config::Configuration(), SkinPictures(), small).window), "(-51,-26) 400x200");
}

TEST(WindowLayout, HeaderAreaShowsOnlyAFetchedAndDecodedPicture) {
  const struct {
    const char* what;
    bool fetched;
    Size decoded;
    bool hidden;
    const char* header;
    const char* bar;
  } cases[] = {
      {"fetched and decoded", true, {200, 50}, false, "(0,28) 200x50", "(5,108) 190x20"},
      {"answered 200 but not decodable", true, {0, 0}, true, "(0,28) 64x80", "(5,138) 54x20"},
      {"not fetched", false, {0, 0}, true, "(0,28) 64x80", "(5,138) 54x20"},
      {"narrower than the indent: no negative widths", true, {6, 10}, false, "(0,28) 6x10", "(5,68) 0x20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SkinPictures pictures;
    pictures.headerFetched = c.fetched;
    pictures.header = c.decoded;
    const WindowLayout layout = ComputeWindowLayout(config::Configuration(), pictures, Metrics());
    EXPECT_EQ(layout.headerHidden, c.hidden);
    EXPECT_EQ(Str(layout.headerArea), c.header);
    EXPECT_EQ(Str(layout.progressBar), c.bar);
  }
}

TEST(WindowLayout, CloseButtonTakesThePictureSizeThenItsKeys) {
  const struct {
    const char* what;
    bool fetched;
    Size picture;
    int32_t imgCloseX, closeX, closeY, closeW, closeH;
    const char* expected;
  } cases[] = {
      {"picture 40x16, closeW 48, closeH 0 keeps 16", true, {40, 16}, 0, 0, 0, 48, 0, "(0,0) 48x16"},
      {"fetched but undecodable: 0x0", true, {0, 0}, 0, 0, 0, 0, 0, "(0,0) 0x0"},
      {"not fetched: created size", false, {0, 0}, 0, 0, 0, 0, 0, "(0,0) 64x64"},
      {"imgCloseX is replaced by closeX 0", false, {0, 0}, 100, 0, 0, 0, 0, "(0,0) 64x64"},
      {"negative position applied, negative size is none", false, {0, 0}, 0, -3, -2, -5, 0, "(-3,-2) 0x64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    config::Configuration config;
    config.imgCloseX = c.imgCloseX;
    config.closeX = c.closeX;
    config.closeY = c.closeY;
    config.closeW = c.closeW;
    config.closeH = c.closeH;
    SkinPictures pictures;
    pictures.closeFetched = c.fetched;
    pictures.close = c.picture;
    EXPECT_EQ(Str(ComputeWindowLayout(config, pictures, Metrics()).closeButton), c.expected);
  }
}

TEST(WindowLayout, PositionKeysBelowOneAreNotApplied) {
  config::Configuration config;
  config.captionX = -3;
  config.webLink1Y = -1;
  config.imgHeaderX = INT32_MAX;  // far away, but no arithmetic overflow below it
  config.imgHeaderY = INT32_MAX;
  const WindowLayout layout = ComputeWindowLayout(config, SkinPictures(), Metrics());
  EXPECT_EQ(Str(layout.captionLabel), "(5,5) 374x20");
  EXPECT_EQ(Str(layout.link1Label), "(5,74) 120x12");
  EXPECT_EQ(layout.descriptionLabel.left, INT32_MAX);
  EXPECT_EQ(layout.progressLabel.top, INT32_MAX);
}

TEST(WindowLayout, EdgesStayWithin32BitsWhereverTheKeysPlaceAControl) {
  config::Configuration config = SampleConfiguration();
  config.captionX = INT32_MAX;
  config.imgHeaderY = INT32_MAX;
  config.closeX = INT32_MIN;
  config.minimizeX = INT32_MAX;
  config.minimizeW = INT32_MAX;
  const WindowLayout layout = ComputeWindowLayout(config, HeaderOnly({372, 80}), Metrics());
  const auto str = [](const Edges& e) {
    return std::to_string(e.left) + "," + std::to_string(e.top) + " " + std::to_string(e.right) + "," +
           std::to_string(e.bottom);
  };
  const struct {
    const char* name;
    const Rect& rect;
    const char* expected;
  } cases[] = {
      {"caption", layout.captionLabel, "2147483647,10 2147483647,30"},
      {"header", layout.headerArea, "9,2147483647 381,2147483647"},
      {"progress line", layout.progressLabel, "14,2147483647 376,2147483647"},
      {"close", layout.closeButton, "-2147483648,0 -2147483600,21"},
      {"minimise", layout.minimizeButton, "2147483647,0 2147483647,21"},
      {"link 1, in reach", layout.link1Label, "45,181 165,193"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(EdgesOf(c.rect)), c.expected) << c.name;
}

TEST(WindowLayout, HitTestFollowsTheStackingOrderAndSkipsTheHiddenHeader) {
  const config::Configuration config = SampleConfiguration();
  const WindowLayout shown = ComputeWindowLayout(config, HeaderOnly({372, 80}), Metrics());
  const WindowLayout hidden = ComputeWindowLayout(config, SkinPictures(), Metrics());
  const struct {
    const WindowLayout* layout;
    int32_t x, y;
    WindowControl expected;
  } cases[] = {
      {&shown, 100, 50, WindowControl::kHeaderArea},
      {&hidden, 100, 50, WindowControl::kNone},
      {&shown, 350, 15, WindowControl::kCloseButton},  // over the caption: created earlier, on top
      {&shown, 388, 20, WindowControl::kCloseButton},
      {&shown, 389, 20, WindowControl::kCaption},  // right edge is outside the button
      {&shown, 300, 5, WindowControl::kMinimizeButton},
      {&shown, 50, 15, WindowControl::kCaption},
      {&shown, 20, 125, WindowControl::kDescription},
      {&shown, 20, 150, WindowControl::kProgressBar},
      {&shown, 20, 175, WindowControl::kProgressLabel},
      {&shown, 50, 185, WindowControl::kLink1},
      {&shown, 6, 95, WindowControl::kLink2},
      {&shown, 10, 95, WindowControl::kHeaderArea},  // over link 2, created later
      {&shown, 200, 5, WindowControl::kNone},
      {&shown, -1, -1, WindowControl::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HitTestControls(*c.layout, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST(WindowLayout, HandCursorOnHotSpotsAndLinksAndOnTheHeaderOnlyWithAnAddress) {
  config::Configuration config;
  EXPECT_TRUE(ShowsHandCursor(WindowControl::kHeaderArea, config)) << "the built-in header address";
  config.headerurl.clear();
  EXPECT_FALSE(ShowsHandCursor(WindowControl::kHeaderArea, config));
  EXPECT_TRUE(ShowsHandCursor(WindowControl::kLink1, config)) << "even without a link address";
  EXPECT_TRUE(ShowsHandCursor(WindowControl::kCloseButton, config));
  EXPECT_FALSE(ShowsHandCursor(WindowControl::kCaption, config));
  EXPECT_FALSE(ShowsHandCursor(WindowControl::kNone, config));
}

TEST(WindowLayout, CloseAreaIncludesAllFourBounds) {
  config::Configuration config = SampleConfiguration();
  const struct {
    int32_t x, y;
    bool inside;
  } cases[] = {
      {389, 21, true},  {390, 21, false}, {341, 0, true},  {340, 0, false},
      {389, 22, false}, {350, -1, false}, {350, 10, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInCloseArea(config, c.x, c.y), c.inside) << c.x << "," << c.y;

  config.closeX = INT32_MAX - 5;  // the right bound lies beyond 32 bits
  config.closeW = 100;
  EXPECT_TRUE(IsInCloseArea(config, INT32_MAX, 10));
  config.closeW = -1;  // an empty area
  EXPECT_FALSE(IsInCloseArea(config, INT32_MAX - 5, 10));
}

// ---- at other scales -------------------------------------------------------------

// The sample skin on a 1024 x 768 screen's worth of pixels at `dpi`.
PlatformMetrics ScaledMetrics(int32_t dpi, Size framedClient = {0, 0}) {
  PlatformMetrics metrics = Metrics();
  metrics.dpi = dpi;
  metrics.screenSize = {1024 * dpi / 96, 768 * dpi / 96};
  metrics.framedClientSize = framedClient;
  metrics.link1TextSize = {181, 19};
  metrics.link2TextSize = {90, 19};
  return metrics;
}

SkinPictures SampleSkin() {
  SkinPictures pictures = HeaderOnly({372, 80});
  pictures.background = {390, 200};
  return pictures;
}

TEST(ScaledWindowLayout, EveryPlaceAndSizeIsThe96DpiOneTimesTheScale) {
  const struct {
    int32_t dpi;
    const char *window, *header, *bar, *progressLine, *close;
  } cases[] = {
      {96, "(312,284) 390x200", "(9,35) 372x80", "(14,145) 362x20", "(14,170) 362x20", "(341,0) 48x21"},
      {120, "(390,355) 488x250", "(11,44) 465x100", "(18,181) 452x25", "(18,213) 452x25", "(426,0) 60x26"},
      {144, "(468,426) 585x300", "(14,53) 558x120", "(21,218) 543x30", "(21,255) 543x30", "(512,0) 72x32"},
      {192, "(624,568) 780x400", "(18,70) 744x160", "(28,290) 724x40", "(28,340) 724x40", "(682,0) 96x42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    const WindowLayout layout = ComputeWindowLayout(SampleConfiguration(), SampleSkin(), ScaledMetrics(c.dpi));
    EXPECT_EQ(Str(layout.window), c.window) << "centred as the scaled 400 x 200 window";
    EXPECT_EQ(layout.clientSize.width, layout.window.width);
    EXPECT_EQ(layout.clientSize.height, layout.window.height);
    EXPECT_EQ(Str(layout.headerArea), c.header);
    EXPECT_EQ(Str(layout.progressBar), c.bar);
    EXPECT_EQ(Str(layout.progressLabel), c.progressLine);
    EXPECT_EQ(Str(layout.closeButton), c.close);
    // Scaled by their edges, the text block's lines still share their left and right edges.
    EXPECT_EQ(EdgesOf(layout.descriptionLabel).left, EdgesOf(layout.progressBar).left);
    EXPECT_EQ(EdgesOf(layout.descriptionLabel).right, EdgesOf(layout.progressBar).right);
    EXPECT_EQ(layout.headerArea.Right() - ScaleToDpi(5, c.dpi), layout.progressBar.Right());
  }
}

TEST(ScaledWindowLayout, LinksKeepTheirMeasuredTextSizeAndAFramedWindowItsMeasuredClient) {
  // 150 %: the links measured 181 x 19 in the scaled font; 19 is 12.67 at 96 DPI, so link 2
  // stands below a link 1 of 13 there, never overlapping the measured one.
  const WindowLayout layout =
      ComputeWindowLayout(config::Configuration(), SkinPictures(), ScaledMetrics(144, {582, 256}));
  EXPECT_FALSE(layout.frameless);
  EXPECT_EQ(Str(layout.window), "(468,426) 600x300");
  EXPECT_EQ(layout.clientSize.width, 582);
  EXPECT_EQ(Str(layout.link1Label), "(8,111) 181x19");
  EXPECT_EQ(Str(layout.link2Label), "(8,138) 90x19");
  EXPECT_GE(layout.link2Label.top, layout.link1Label.Bottom());
  EXPECT_EQ(Str(layout.captionLabel), "(8,8) 567x30") << "client 388 at 96 DPI less 10, scaled";
}

TEST(ScaledWindowLayout, CloseAreaScalesItsBounds) {
  const config::Configuration config = SampleConfiguration();  // 341..389 x 0..21 at 96 DPI
  const struct {
    int32_t dpi, x, y;
    bool inside;
  } cases[] = {
      {144, 512, 0, true},   {144, 511, 0, false}, {144, 584, 32, true},  {144, 585, 32, false},
      {144, 584, 33, false}, {192, 778, 42, true}, {192, 779, 42, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInCloseArea(config, c.x, c.y, c.dpi), c.inside) << c.dpi << ": " << c.x << "," << c.y;
  }
}

TEST(ScaledWindowLayout, ScaleRoundsHalvesAwayFromZeroAndSaturates) {
  EXPECT_EQ(ScaleToDpi(9, 144), 14);
  EXPECT_EQ(ScaleToDpi(-9, 144), -14);
  EXPECT_EQ(ScaleToDpi(1, 120), 1);
  EXPECT_EQ(ScaleToDpi(INT32_MAX, 192), INT32_MAX);
  EXPECT_EQ(ScaleToDpi(INT32_MIN, 144), INT32_MIN);
}

}  // namespace ui
