/*
 * Finds the controls that the skin's settings push past an edge of the window. The LayoutChecker
 * constructor computes the window layout from the configuration, the pictures and a set of
 * metrics; Run then holds the controls one after another against the client size, and Check adds a
 * warning that names the key to blame. Run moves the results out, so a checker serves for one run.
 */
#include "check/layout_check.h"

#include <string>
#include <utility>
#include <vector>

#include "check/frame_size.h"
#include "config/configuration.h"

namespace check {
namespace {

// The link font's height: the links are placed below each other by it.
constexpr int32_t kLinkTextHeight = 12;

// kWhole wants the entire rectangle inside the window; kCorner is content when the top left pixel
// is, which is how the caption and the links are judged.
enum class Extent { kWhole, kCorner };

struct Control {
  const char* name;
  ui::Rect bounds;
  Extent extent;
  // The keys that place it across and down, first those that set its position.
  std::vector<const char*> acrossKeys;
  std::vector<const char*> downKeys;
};

std::string RectText(const ui::Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

class LayoutChecker {
 public:
  LayoutChecker(const EffectiveConfiguration& effective, const ui::SkinPictures& pictures) : effective_(effective) {
    ui::PlatformMetrics metrics;
    const FramedClient framed = FramedClientSize();
    metrics.framedClientSize = framed.size;
    metrics.screenSize = {1024, 768};
    const config::Configuration& config = effective.config;
    // The width stays 0 because a link is judged by its corner alone; a link without text takes no
    // height either.
    metrics.link1TextSize = {0, config.webLink1Text.empty() ? 0 : kLinkTextHeight};
    metrics.link2TextSize = {0, config.webLink2Text.empty() ? 0 : kLinkTextHeight};
    results_.layout = ui::ComputeWindowLayout(config, pictures, metrics);
    results_.window = results_.layout.clientSize;
    windowText_ = std::to_string(results_.window.width) + " x " + std::to_string(results_.window.height) +
                  (results_.layout.frameless ? " window that the background picture makes"
                                             : " client area of the framed window (no background picture; " +
                                                   std::string(framed.source) + ")");
  }

  LayoutResults Run() {
    const ui::WindowLayout& layout = results_.layout;
    const config::Configuration& config = effective_.config;
    if (!layout.headerHidden) {
      Check({"the header picture",
             layout.headerArea,
             Extent::kWhole,
             {"imgHeaderX", "headerImg"},
             {"imgHeaderY", "headerImg"}});
    }
    Check({"the close button",
           layout.closeButton,
           Extent::kWhole,
           {"closeX", "closeW", "closeImg"},
           {"closeY", "closeH", "closeImg"}});
    Check({"the minimise button",
           layout.minimizeButton,
           Extent::kWhole,
           {"minimizeX", "minimizeW"},
           {"minimizeY", "minimizeH"}});
    Check({"the caption", layout.captionLabel, Extent::kCorner, {"captionX"}, {"captionY"}});
    if (!config.webLink1Text.empty()) {
      Check({"link 1", layout.link1Label, Extent::kCorner, {"webLink1X"}, {"webLink1Y"}});
    }
    // webLink1Y comes second: when no file sets webLink2Y, the position of link 1 is held
    // responsible for that of link 2.
    if (!config.webLink2Text.empty()) {
      Check({"link 2", layout.link2Label, Extent::kCorner, {"webLink2X"}, {"webLink2Y", "webLink1Y"}});
    }
    // The description, the bar and the progress line hang under the header as one block.
    ui::Rect block = layout.descriptionLabel;
    // The height runs from the top of the description to the bottom of the progress line: 70 and
    // 150 make it 80. Left and width stay the description's.
    block.height = static_cast<int32_t>(layout.progressLabel.Bottom() - block.top);
    Check({"the text block under the header (description, bar and progress line)",
           block,
           Extent::kWhole,
           {"imgHeaderX", "headerImg"},
           {"imgHeaderY", "headerImg"}});
    return std::move(results_);
  }

 private:
  void Check(const Control& control) {
    const ui::Rect& r = control.bounds;
    const ui::Size window = results_.window;
    const bool corner = control.extent == Extent::kCorner;
    // A corner counts as a rectangle of one pixel: in a window 400 wide, left 399 gives right 400
    // and passes, while left 400 gives 401 and is reported. The sum is taken in 64 bits so that
    // the largest int32_t does not overflow.
    const int64_t right = corner ? int64_t{r.left} + 1 : r.Right();
    const int64_t bottom = corner ? int64_t{r.top} + 1 : r.Bottom();
    std::string edge;
    bool across = true;
    // The first edge crossed ends the search, so a control past both the right and the bottom edge
    // gets one warning, for the right.
    if (r.left < 0) {
      edge = "left";
    } else if (right > window.width) {
      edge = "right";
    } else if (r.top < 0) {
      edge = "top";
      across = false;
    } else if (bottom > window.height) {
      edge = "bottom";
      across = false;
    } else {
      return;
    }
    const auto [key, origin] = Responsible(across ? control.acrossKeys : control.downKeys);
    results_.findings.push_back(Finding{
        Severity::kWarning, "layout", origin.file, origin.line, key.empty() ? "" : KeyLabel(config::kUiSection, key),
        std::string(control.name) + " at " + RectText(r) + (corner ? " starts" : " reaches") + " past the " + edge +
            " edge of the " + windowText_ + ": that part is not seen."});
  }

  // The first of the keys that a file sets; else the background picture, which sizes
  // the window.
  std::pair<std::string, Origin> Responsible(const std::vector<const char*>& keys) const {
    // With closeX left built in and closeW set in a file, a warning about the close button's right
    // edge points at the line of closeW.
    for (const char* key : keys) {
      const Origin origin = effective_.OriginOf(key);
      if (!origin.IsBuiltIn()) return {key, origin};
    }
    // This origin may be built in as well; the key is named all the same.
    return {"backgroundImg", effective_.OriginOf("backgroundImg")};
  }

  const EffectiveConfiguration& effective_;
  LayoutResults results_;
  std::string windowText_;
};

}  // namespace

LayoutResults CheckLayout(const EffectiveConfiguration& effective, const ui::SkinPictures& pictures) {
  return LayoutChecker(effective, pictures).Run();
}

}  // namespace check
