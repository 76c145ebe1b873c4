// The progress window moved to a monitor of another scale: the system's scale messages,
// sent as the system sends them, to a real window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "build_settings.h"
#include "test_server_client.h"
#include "ui/progress_form_win.h"

namespace {

void NoWork(const config::Configuration&, ui::ProgressDisplay&) {}

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

std::string WindowBounds(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return Str(r);
}

std::string BarBounds(HWND form) {
  HWND bar = FindWindowExA(form, nullptr, "msctls_progress32", nullptr);
  RECT r = {};
  GetWindowRect(bar, &r);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
  return Str(r);
}

struct Form {
  explicit Form(std::unique_ptr<config::Configuration> config)
      : application(GetModuleHandleW(nullptr), build::kQuestionTitle),
        budget(10000),
        form(application, std::move(config), budget, BuiltInDecoders(), NoWork) {}
  static ui::ImageDecoderList BuiltInDecoders() {
    ui::ImageDecoderList decoders;
    ui::RegisterBuiltInImageDecoders(decoders);
    return decoders;
  }
  ui::Application application;
  net::TimeBudget budget;
  ui::ProgressForm form;
};

void ChangeScale(HWND window, int dpi, RECT suggested) {
  SendMessageA(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

TEST(ProgressFormScale, ItsControlsFollowAndTheWindowTakesTheSuggestedPlace) {
  Form built(std::make_unique<config::Configuration>());
  const HWND window = built.form.window();
  ASSERT_TRUE(window);
  ASSERT_EQ(BarBounds(window), "(5,138) 54x20") << "laid out at 96 DPI first";

  ChangeScale(window, 192, {50, 60, 850, 460});
  EXPECT_EQ(WindowBounds(window), "(50,60) 800x400");
  EXPECT_EQ(BarBounds(window), "(10,276) 108x40");
  // A framed window's size at another scale is the system's to work out.
  SIZE size = {1, 1};
  EXPECT_EQ(SendMessageA(window, 0x02E4 /* WM_GETDPISCALEDSIZE */, 144, reinterpret_cast<LPARAM>(&size)), 0);

  ChangeScale(window, 96, {50, 60, 450, 260});
  EXPECT_EQ(BarBounds(window), "(5,138) 54x20") << "and back, nothing left over from the larger scale";
}

TEST(ProgressFormScale, AFramelessWindowAsksForItsPictureTimesTheNewScale) {
  if (testserver::BaseUrl().empty()) GTEST_SKIP() << "no test server";
  testserver::Reset();
  const std::string picture = std::string(PDROP_TEST_DATA).substr(2) + "/header_372x80.jpg";  // without "Z:"
  testserver::Route("/background.jpg", R"("file": )" + testserver::JsonText(picture));
  auto config = std::make_unique<config::Configuration>();
  config->backgroundImg = testserver::Url("/background.jpg");
  Form built(std::move(config));
  const HWND window = built.form.window();
  ASSERT_TRUE(window);
  RECT r = {};
  GetWindowRect(window, &r);
  ASSERT_EQ(r.right - r.left, 372) << "the picture's window at 96 DPI";

  SIZE size = {0, 0};
  ASSERT_EQ(SendMessageA(window, 0x02E4 /* WM_GETDPISCALEDSIZE */, 144, reinterpret_cast<LPARAM>(&size)), TRUE);
  EXPECT_EQ(size.cx, 558);
  EXPECT_EQ(size.cy, 120);
  ChangeScale(window, 144, {r.left, r.top, r.left + size.cx, r.top + size.cy});
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_EQ(Str(client), "(0,0) 558x120") << "still no frame: the picture fills it";
}

}  // namespace
