// Handing off to the stand-in main downloader, installed in the test prefix, with the
// waits shortened.
#include "app/handoff_win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/run_log_win.h"
#include "standin_fixture.h"

namespace {

using fixture::ScopedEnvironment;
using fixture::StandinRecord;

constexpr int kTaskCode = 18;

int refreshCalls = 0;
void CountRefresh() { ++refreshCalls; }

class HandOffTest : public ::testing::Test {
 protected:
  HandOffTest()
      : inFolder(folder.path()),
        recordPath("PDROP_STANDIN_MAIN_RECORD", folder / "main.txt"),
        record(folder / "main.txt") {}

  void SetUp() override {
    fixture::RemoveAllCopies();
    refreshCalls = 0;
    ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));  // switches the run log on
    ASSERT_TRUE(CanCreateWindows()) << "Wine creates no window here: run under an X display (tools/wine/with-display)";
    ASSERT_FALSE(app::IsMainDownloaderRunning()) << "a main downloader window is left from elsewhere";
  }

  static bool CanCreateWindows() {
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
  }

  // The real pauses, with a limit that fails a test in seconds instead of minutes.
  static app::for_tests::HandOffTimings Timings() {
    app::for_tests::HandOffTimings timings;
    timings.windowWaitLimitMs = 20000;
    return timings;
  }
  void TearDown() override {
    fixture::EndProcess(record.Pid(), 2000);
    fixture::RemoveAllCopies();
  }

  HWND HandOffWithOptions(const std::string& options, const app::for_tests::HandOffTimings& timings) {
    ScopedEnvironment settings("PDROP_STANDIN_MAIN", options);
    return app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), timings, CountRefresh);
  }

  std::vector<std::string> Log() { return fixture::FileLines(folder / platform::kLogFileName); }

  TempFolder folder;
  fixture::ScopedCurrentDirectory inFolder;
  ScopedEnvironment recordPath;
  StandinRecord record;
};

std::string HandleText(HWND window) { return std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(window))); }

TEST_F(HandOffTest, LateWindowReceivesTheTask) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  HWND window = HandOffWithOptions("delay=1500", Timings());

  ASSERT_NE(window, nullptr);
  EXPECT_EQ(refreshCalls, 1);
  EXPECT_EQ(record.Value("args"), "/u");
  EXPECT_EQ(record.Value("show"), std::to_string(SW_SHOWNORMAL));
  EXPECT_EQ(record.Value("window"), HandleText(window));
  ASSERT_TRUE(record.WaitFor("handled", 5000));  // sent, and waited for
  EXPECT_EQ(record.Values("message"), std::vector<std::string>{"5108 18 0"});
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"Executing " + copy.exe(), "SendMessage " + HandleText(window) + ", 5108, 18"}));
  EXPECT_TRUE(record.WaitFor("exit", 5000));
}

TEST_F(HandOffTest, CopyUnderSecondProductNameIsLaunched) {
  fixture::InstalledCopy copy(install::kProductName2010, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  HWND window = HandOffWithOptions("", Timings());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(record.Value("exe"), copy.exe());
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), "Executing " + copy.exe());
}

TEST_F(HandOffTest, WindowThatNeverAppearsIsGivenUp) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  app::for_tests::HandOffTimings timings = Timings();
  timings.windowWaitLimitMs = 1000;

  DWORD start = GetTickCount();
  HWND window = HandOffWithOptions("window=0;lifetime=8000", timings);
  DWORD elapsed = GetTickCount() - start;

  EXPECT_EQ(window, nullptr);
  EXPECT_GE(elapsed, 1100u);  // first pause plus the limit
  EXPECT_LT(elapsed, 5000u);
  EXPECT_EQ(record.Value("args"), "/u");  // it was launched
  EXPECT_EQ(Log(), (std::vector<std::string>{"Executing " + copy.exe(), "Failed to get Tkvna_downloader_MsgWin"}));
  EXPECT_TRUE(record.Values("message").empty());
}

TEST_F(HandOffTest, NoInstalledCopyLaunchesAndLogsNothing) {
  // A folder that lacks the program does not count either.
  std::string leftover = fixture::ProductFolder(install::kProductName);
  ASSERT_TRUE(CreateDirectoryA(fixture::CompanyFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(leftover.c_str(), nullptr));

  DWORD start = GetTickCount();
  EXPECT_EQ(app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), Timings(), CountRefresh), nullptr);
  EXPECT_EQ(app::HandOff(kTaskCode), nullptr);
  EXPECT_LT(GetTickCount() - start, 1000u);
  EXPECT_EQ(refreshCalls, 0);
  EXPECT_TRUE(Log().empty());
}

// Any unelevated process can write the per-user folder: a copy that is not the
// publisher's signed program is never started, and the next candidate is tried.
TEST_F(HandOffTest, UnsignedCopyIsPassedOverAndNeverStarted) {
  fixture::InstalledCopy planted(install::kProductName, "9.9.9.9", fixture::Signed::kNot);
  ASSERT_TRUE(planted.ok());
  EXPECT_EQ(HandOffWithOptions("", Timings()), nullptr);
  EXPECT_EQ(refreshCalls, 0);
  EXPECT_TRUE(record.Values("pid").empty()) << "the unsigned copy ran";
  EXPECT_EQ(Log(), std::vector<std::string>{"varari.exe refused: unsigned"});

  fixture::InstalledCopy signedCopy(install::kProductName2010, "1.0.0.1");
  ASSERT_TRUE(signedCopy.ok());
  ASSERT_NE(HandOffWithOptions("", Timings()), nullptr);
  EXPECT_EQ(record.Values("exe"), std::vector<std::string>{signedCopy.exe()});
}

// The copy is held from the check until it has started: nobody can swap the file in
// between, and once started it is an ordinary file again.
TEST_F(HandOffTest, CheckedCopyIsHeldUntilStarted) {
  fixture::InstalledCopy installed(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(installed.ok());
  install::InstalledCopy copy = install::FindInstalledCopy();
  ASSERT_TRUE(copy.found());
  EXPECT_FALSE(DeleteFileW(copy.exe.c_str()));
  EXPECT_FALSE(MoveFileW(copy.exe.c_str(), (copy.exe + L".old").c_str()));
  ScopedEnvironment settings("PDROP_STANDIN_MAIN", "");
  ASSERT_NE(app::for_tests::HandOffWith(kTaskCode, std::move(copy), Timings(), CountRefresh), nullptr);
  fixture::EndProcess(record.Pid(), 5000);
  EXPECT_TRUE(DeleteFileA(installed.exe().c_str())) << GetLastError();
}

install::StartRoute RefuseToStart(install::ProgramStart, std::string* reason, platform::KernelHandle*) {
  *reason = "the desktop shell runs as another user";
  return install::StartRoute::kNotStarted;
}

// Nothing started means no window can come: the hand-off ends at once, saying why.
TEST_F(HandOffTest, MainDownloaderThatCannotStartIsNotWaitedFor) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  const DWORD start = GetTickCount();
  EXPECT_EQ(
      app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), Timings(), CountRefresh, RefuseToStart),
      nullptr);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Executing " + copy.exe(),
                                             "varari.exe not started: the desktop shell runs as another user"}));
}

// A start refused (here: the copy lies where the desktop's user cannot reach it) while a
// checked main downloader already runs: that one gets the task at once, without a wait.
TEST_F(HandOffTest, RefusedStartStillHandsTheTaskToARunningMainDownloader) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  {
    ScopedEnvironment settings("PDROP_STANDIN_MAIN", "lifetime=20000");
    install::ProgramStart running;
    running.path = Wide(copy.exe());
    ASSERT_TRUE(install::ExecuteProgram(running));
  }
  ASSERT_TRUE(record.WaitFor("window", 10000));
  const DWORD start = GetTickCount();
  HWND window =
      app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), Timings(), CountRefresh, RefuseToStart);
  EXPECT_LT(GetTickCount() - start, 2000u);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(record.Value("window"), HandleText(window));
  EXPECT_EQ(record.Values("message"), std::vector<std::string>{"5108 18 0"});
  EXPECT_EQ(record.Values("args"), std::vector<std::string>{""}) << "started once, by the test";
  EXPECT_EQ(Log(), (std::vector<std::string>{"Executing " + copy.exe(),
                                             "varari.exe not started: the desktop shell runs as another user",
                                             "SendMessage " + HandleText(window) + ", 5108, 18"}));
}

// A window of the class made by any other program: the stand-in squatter is this test.
class Squatter {
 public:
  Squatter() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Receive;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = app::kMainDownloaderWindowClass;
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, app::kMainDownloaderWindowClass, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
    received = 0;
  }
  ~Squatter() {
    DestroyWindow(window);
    UnregisterClassA(app::kMainDownloaderWindowClass, GetModuleHandleA(nullptr));
  }
  static LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == app::kHandOffMessage) ++received;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window = nullptr;
  static int received;
};
int Squatter::received = 0;

// A window of the class whose program is not the publisher's neither counts as a running
// main downloader nor receives the task; the real one beside it does.
TEST_F(HandOffTest, WindowOfAnotherProgramIsPassedOver) {
  Squatter squatter;
  ASSERT_NE(squatter.window, nullptr);
  EXPECT_FALSE(app::IsMainDownloaderRunning());
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Tkvna_downloader_MsgWin " + HandleText(squatter.window) + " passed over: ", 0), 0u) << log[0];

  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));
  HWND window = HandOffWithOptions("", Timings());
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window, squatter.window);
  EXPECT_EQ(record.Value("window"), HandleText(window));
  ASSERT_TRUE(record.WaitFor("handled", 5000));
  EXPECT_EQ(Squatter::received, 0);
  // The squatter is checked and logged at most once per wait, not on every look.
  const std::vector<std::string> lines = Log();
  EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("passed over") != std::string::npos; }),
            1);
}

// Stands for a start whose process is this test, the squatter's owner: by the started
// process's id its window is taken without a check; through the shell no id is known.
install::StartRoute StartedIsThisProcess(install::ProgramStart, std::string*, platform::KernelHandle* process) {
  *process = platform::KernelHandle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
  return install::StartRoute::kAsDesktopUser;
}
install::StartRoute StartedThroughShell(install::ProgramStart, std::string*, platform::KernelHandle*) {
  return install::StartRoute::kThroughShell;
}

TEST_F(HandOffTest, OnlyTheStartedProcessesWindowSkipsTheCheck) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  Squatter squatter;
  ASSERT_NE(squatter.window, nullptr);
  app::for_tests::HandOffTimings timings = Timings();
  timings.windowWaitLimitMs = 500;

  EXPECT_EQ(
      app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), timings, CountRefresh, StartedIsThisProcess),
      squatter.window);
  EXPECT_EQ(Squatter::received, 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Executing " + copy.exe(),
                                             "SendMessage " + HandleText(squatter.window) + ", 5108, 18"}));

  Squatter::received = 0;
  ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));
  EXPECT_EQ(
      app::for_tests::HandOffWith(kTaskCode, install::FindInstalledCopy(), timings, CountRefresh, StartedThroughShell),
      nullptr);
  EXPECT_EQ(Squatter::received, 0);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].rfind("Tkvna_downloader_MsgWin " + HandleText(squatter.window) + " passed over: ", 0), 0u) << log[1];
}

TEST_F(HandOffTest, HungReceiverDoesNotHoldTheCallerPastItsBound) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  app::for_tests::HandOffTimings timings = Timings();
  timings.sendTimeoutMs = 1000;

  DWORD start = GetTickCount();
  HWND window = HandOffWithOptions("hang=60000", timings);
  DWORD elapsed = GetTickCount() - start;

  ASSERT_NE(window, nullptr);
  EXPECT_LT(elapsed, 10000u);
  EXPECT_EQ(record.Values("message"), std::vector<std::string>{"5108 18 0"});  // it did arrive
  EXPECT_TRUE(record.Values("handled").empty());
  EXPECT_TRUE(app::IsMainDownloaderRunning());
}

}  // namespace
