// One download through the program's HTTP engine, measured from inside:
//   download_bench.exe <url> <file>
// prints "status=<code> bytes=<file size> ms=<elapsed> callbacks=<n> peak_ws=<bytes>";
//   download_bench.exe sleep
// prints "sleep10=<ms>", what one of the engine's 10 ms pauses really takes here.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>

#include "net/http_win.h"
#include "platform/text_win.h"

namespace {

class CallbackCount final : public net::ProgressReceiver {
 public:
  bool OnProgress(int32_t, int32_t, uint32_t, int32_t) override {
    ++count;
    return true;
  }
  long long count = 0;
};

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int MeasureSleep() {
  constexpr int kPauses = 200;
  LARGE_INTEGER started, ended;
  ::QueryPerformanceCounter(&started);
  // Sleep waits in timer ticks, so one pause can well exceed 10 ms; averaging 200 evens out the
  // jitter.
  for (int i = 0; i < kPauses; ++i) ::Sleep(10);
  ::QueryPerformanceCounter(&ended);
  std::printf("sleep10=%.3f\n", Milliseconds(started, ended) / kPauses);
  return 0;
}

int MeasureDownload(const char* url, const char* path) {
  CallbackCount callbacks;
  LARGE_INTEGER started, ended;
  ::QueryPerformanceCounter(&started);
  const int32_t status = net::HttpDownload(url, platform::Widen(path), {INT64_MAX}, &callbacks);
  ::QueryPerformanceCounter(&ended);

  long long bytes = -1;
  WIN32_FILE_ATTRIBUTE_DATA file = {};
  if (::GetFileAttributesExA(path, GetFileExInfoStandard, &file)) {
    bytes = (static_cast<long long>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));

  std::printf("status=%d bytes=%lld ms=%.1f callbacks=%lld peak_ws=%llu\n", status, bytes, Milliseconds(started, ended),
              callbacks.count, static_cast<unsigned long long>(memory.PeakWorkingSetSize));
  return status == 200 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) return MeasureSleep();
  if (argc == 3) return MeasureDownload(argv[1], argv[2]);
  std::fprintf(stderr, "usage: download_bench <url> <file> | download_bench sleep\n");
  return 2;
}
