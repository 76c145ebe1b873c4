// Stand-in for the main downloader "varari.exe": opens its message window and records
// the hand-off messages it receives.
//
// Options, PDROP_STANDIN_MAIN="key=value;...":
//   delay=ms               before the window is created (default 0)
//   window=0|1             create the window at all (default 1)
//   hang=ms                sleep inside the hand-off message's handler (default 0)
//   exit_after_message=0|1 end once a hand-off message was handled (default 1)
//   lifetime=ms            end after this long in any case; 0 = never (default 60000)
// Record (PDROP_STANDIN_MAIN_RECORD, else "<exe>.record.txt"): the start lines of
// standin_common.h, then "window <handle as signed decimal>", one "message 5108 <wParam>
// <lParam>" per hand-off message and "handled 5108" after its handler, and
// "exit message|lifetime|closed".
#include <windows.h>

#include "standin_common.h"

namespace {

constexpr char kWindowClass[] = "Tkvna_downloader_MsgWin";
constexpr UINT kHandOffMessage = 5108;
constexpr UINT_PTR kLifetimeTimer = 1;

struct Settings {
  DWORD delayMs;
  bool createWindow;
  DWORD hangMs;
  bool exitAfterMessage;
  DWORD lifetimeMs;
};

struct State {
  Settings settings;
  const standin::Record* record;
  const char* exitReason;
};

Settings ReadSettings() {
  std::string options = standin::EnvironmentText("PDROP_STANDIN_MAIN");
  Settings settings;
  settings.delayMs = standin::NumberOption(options, "delay", 0);
  settings.createWindow = standin::NumberOption(options, "window", 1) != 0;
  settings.hangMs = standin::NumberOption(options, "hang", 0);
  settings.exitAfterMessage = standin::NumberOption(options, "exit_after_message", 1) != 0;
  settings.lifetimeMs = standin::NumberOption(options, "lifetime", 60000);
  return settings;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<State*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!state) return ::DefWindowProcA(window, message, wParam, lParam);

  switch (message) {
    case kHandOffMessage:
      state->record->Line("message", std::to_string(kHandOffMessage) + " " +
                                         std::to_string(static_cast<long long>(wParam)) + " " +
                                         std::to_string(static_cast<long long>(lParam)));
      if (state->settings.hangMs) ::Sleep(state->settings.hangMs);
      state->record->Line("handled", std::to_string(kHandOffMessage));
      if (state->settings.exitAfterMessage) {
        state->exitReason = "message";
        ::DestroyWindow(window);
      }
      return 0;
    case WM_TIMER:
      if (wParam != kLifetimeTimer) break;
      state->exitReason = "lifetime";
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateMessageWindow(HINSTANCE instance, State& state) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWindowClass;
  if (!::RegisterClassA(&windowClass)) return nullptr;
  // Top-level (not message-only), so that FindWindow finds it; never shown.
  return ::CreateWindowExA(0, kWindowClass, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, &state);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  standin::Record record("PDROP_STANDIN_MAIN_RECORD");
  record.Start();
  State state = {ReadSettings(), &record, "closed"};
  const Settings& settings = state.settings;

  bool windowInTime = settings.lifetimeMs == 0 || settings.delayMs < settings.lifetimeMs;
  if (!settings.createWindow || !windowInTime) {
    ::Sleep(settings.lifetimeMs ? settings.lifetimeMs : INFINITE);
    record.Line("exit", "lifetime");
    return 0;
  }
  ::Sleep(settings.delayMs);
  HWND window = CreateMessageWindow(instance, state);
  if (!window) {
    record.Line("error", "cannot create the window: " + std::to_string(::GetLastError()));
    return 1;
  }
  record.Line("window", std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(window))));
  if (settings.lifetimeMs) ::SetTimer(window, kLifetimeTimer, settings.lifetimeMs - settings.delayMs, nullptr);

  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  record.Line("exit", state.exitReason);
  return 0;
}
