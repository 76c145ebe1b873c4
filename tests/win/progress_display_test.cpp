// The worker's reports reach the window that owns the display, and the window tells them
// from the same message numbers sent by anyone else.
#include "ui/progress_display_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A message-only window that records what it is sent and answers a work-failed report
// as a window that stays does.
class RecordingWindow {
 public:
  RecordingWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Record;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PdropProgressDisplayTest";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  }
  ~RecordingWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }

  std::vector<Received> received;

 private:
  static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* log = reinterpret_cast<std::vector<Received>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!log || message < ui::kProgressMessage || message > ui::kWorkFailedMessage) {
      return DefWindowProcW(window, message, wParam, lParam);
    }
    log->push_back({message, wParam, lParam});
    return message == ui::kWorkFailedMessage ? 1 : 0;
  }
  HWND window_ = nullptr;
};

const std::string kTemplate = "%s/s, %d s";

TEST(ProgressDisplay, ReportsGoNowhereUntilTheWindowExists) {
  ui::ProgressDisplay display(kTemplate);
  EXPECT_TRUE(display.OnProgress(1000, 500, GetTickCount() - 1000, 0)) << "a transfer always goes on";
  display.ReportDownloadState(ui::DownloadState::kPaused);
  EXPECT_FALSE(display.ReportWorkFailed()) << "nobody to try again from";
}

TEST(ProgressDisplay, ProgressReachesItsWindowAndOnlyItsOwnLineIsRead) {
  RecordingWindow window;
  ASSERT_TRUE(window.get());
  ui::ProgressDisplay display(kTemplate);
  display.SendTo(window.get());

  EXPECT_TRUE(display.OnProgress(1000, 250, GetTickCount() - 1000, 0));
  ASSERT_EQ(window.received.size(), 1u);
  const Received& progress = window.received[0];
  EXPECT_EQ(progress.message, ui::kProgressMessage);
  EXPECT_EQ(progress.wParam, 2500u);
  const char* line = display.AcceptProgressLine(progress.lParam);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(std::string(line).find("/s, "), std::string::npos) << line;

  // The same text from anywhere else is not ours to read.
  const std::string copy = line;
  EXPECT_EQ(display.AcceptProgressLine(reinterpret_cast<LPARAM>(copy.c_str())), nullptr);
  EXPECT_EQ(display.AcceptProgressLine(0), nullptr);
  ui::ProgressDisplay other(kTemplate);
  EXPECT_EQ(other.AcceptProgressLine(progress.lParam), nullptr) << "another display's line";

  EXPECT_TRUE(display.OnProgress(1000, 250, GetTickCount() - 1000, 0));
  EXPECT_EQ(window.received.size(), 1u) << "an unchanged value sends nothing";
}

TEST(ProgressDisplay, StateAndFailureReachItsWindowWithATokenOnlyItAccepts) {
  RecordingWindow window;
  ASSERT_TRUE(window.get());
  ui::ProgressDisplay display(kTemplate);
  display.SendTo(window.get());

  display.ReportDownloadState(ui::DownloadState::kFailed);
  EXPECT_TRUE(display.ReportWorkFailed()) << "the window answered that it stays";
  ASSERT_EQ(window.received.size(), 2u);
  EXPECT_EQ(window.received[0].message, ui::kDownloadStateMessage);
  EXPECT_EQ(window.received[0].wParam, static_cast<WPARAM>(ui::DownloadState::kFailed));
  EXPECT_EQ(window.received[1].message, ui::kWorkFailedMessage);

  const LPARAM token = window.received[1].lParam;
  EXPECT_TRUE(display.AcceptWorkFailed(token));
  ui::ProgressDisplay other(kTemplate);
  EXPECT_FALSE(other.AcceptWorkFailed(token)) << "another display's report";
  for (LPARAM forged : {LPARAM{0}, LPARAM{1}, token + 1}) EXPECT_FALSE(display.AcceptWorkFailed(forged)) << forged;
}

}  // namespace
