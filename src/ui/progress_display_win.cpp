#include "ui/progress_display_win.h"

#include <algorithm>
#include <cstring>

#include "config/template_format.h"
#include "ui/progress_math.h"

namespace ui {

namespace {

// Process-wide, as the worker's callback is a plain function: the window and template
// are written once before the worker exists; the rest is touched only by the worker.
HWND progressWindow = nullptr;
const std::string* progressTemplate = nullptr;
ProgressDisplayState displayState;
char progressLine[config::kMaxTemplateOutput + 1];
// Its address tells our worker's work-failed message from one another program sends.
const char workFailedToken = 0;

}  // namespace

void PublishProgressWindow(HWND window, const std::string* lineTemplate) {
  progressWindow = window;
  progressTemplate = lineTemplate;
}

bool OnDownloadProgress(int32_t total, int32_t received, uint32_t startTick, int32_t resumedFrom) {
  if (!progressWindow || !progressTemplate) return true;
  const ProgressSample sample = {total, received, startTick, ::GetTickCount(), resumedFrom};
  const ProgressUpdate update = ComputeProgressUpdate(sample, displayState, *progressTemplate);
  displayState = update.next;
  if (!update.send) return true;
  const size_t length = std::min(update.line.size(), sizeof(progressLine) - 1);
  std::memcpy(progressLine, update.line.data(), length);
  progressLine[length] = '\0';
  ::SendMessageW(progressWindow, kProgressMessage, static_cast<WPARAM>(update.value),
                 reinterpret_cast<LPARAM>(progressLine));
  return true;
}

void ReportDownloadState(DownloadState state) {
  if (progressWindow) ::SendMessageW(progressWindow, kDownloadStateMessage, static_cast<WPARAM>(state), 0);
}

const char* AcceptProgressLine(LPARAM line) {
  return reinterpret_cast<const char*>(line) == progressLine ? progressLine : nullptr;
}

bool ReportWorkFailed() {
  return progressWindow && ::SendMessageW(progressWindow, kWorkFailedMessage, 0,
                                          reinterpret_cast<LPARAM>(&workFailedToken)) != 0;
}

bool AcceptWorkFailed(LPARAM token) { return reinterpret_cast<const char*>(token) == &workFailedToken; }

}  // namespace ui
