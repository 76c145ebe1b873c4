// Starting real programs (the stand-in uninstaller and browser) under Wine.
#include "install/process_win.h"

#include <gtest/gtest.h>

#include "install/browser_win.h"
#include "install/desktop_shell_win.h"
#include "standin_fixture.h"

namespace {

using fixture::ScopedEnvironment;
using fixture::StandinRecord;

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() : record(folder / "record.txt") { start.path = folder / "uninst.exe"; }
  void SetUp() override { ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", start.path)); }
  void TearDown() override { fixture::EndProcess(record.Pid(), 10000); }

  // Runs the stand-in with `options`, waiting `timeoutMs` (0: not at all); returns the
  // elapsed milliseconds.
  DWORD Run(const std::string& options, uint32_t timeoutMs) {
    ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
    ScopedEnvironment settings("PDROP_STANDIN_UNINSTALLER", options);
    const DWORD began = GetTickCount();
    const platform::KernelHandle process = install::ExecuteProgram(start);
    started = static_cast<bool>(process);
    if (process && timeoutMs) ended = install::WaitForProgram(process.get(), timeoutMs, exitCode);
    return GetTickCount() - began;
  }

  TempFolder folder;
  install::ProgramStart start;
  StandinRecord record;
  bool started = false;
  bool ended = false;
  uint32_t exitCode = 99;
};

TEST_F(ProcessTest, WaitsForTheExitCode) {
  struct Case {
    const char* options;
    bool hidden;
    uint32_t exitCode;
    int show;
  } cases[] = {
      {"exit=3", true, 3, SW_HIDE},
      {"exit=0", false, 0, SW_SHOWNORMAL},
  };
  start.parameters = " /S";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    DeleteFileA(record.path().c_str());
    start.hidden = c.hidden;
    Run(c.options, 10000);
    EXPECT_TRUE(started && ended);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(record.Value("exit"), std::to_string(c.exitCode));  // it had ended
    EXPECT_EQ(record.Value("args"), "/S");
    EXPECT_EQ(record.Value("show"), std::to_string(c.show));
  }
}

// The exact path is the program; the command line is that path quoted, then the
// parameters unchanged.
TEST_F(ProcessTest, CommandLineIsTheQuotedPathAndTheParameters) {
  start.parameters = "/u \"a b\"  x";
  Run("", 10000);
  EXPECT_EQ(record.Value("cmdline"), "\"" + start.path + "\" /u \"a b\"  x");
  EXPECT_EQ(record.Value("exe"), start.path);
}

// A program of the same name in the working folder or on PATH is never taken for it.
TEST_F(ProcessTest, NeitherTheCurrentFolderNorPathIsSearched) {
  TempFolder elsewhere;
  ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", elsewhere / "uninst.exe"));
  fixture::ScopedCurrentDirectory inElsewhere(elsewhere.path());
  ScopedEnvironment path("PATH", elsewhere.path());
  start.path = "uninst.exe";
  Run("", 10000);
  EXPECT_FALSE(started);
  EXPECT_TRUE(record.Values("pid").empty());
}

TEST_F(ProcessTest, SealedEnvironmentHoldsOnlyTheSystemPathAndTheGivenTemp) {
  TempFolder temp;
  ScopedEnvironment path("PATH", folder.path() + ";C:\\planted");
  ScopedEnvironment userTemp("TEMP", folder.path());
  start.sealedTempFolder = temp.path();
  start.directory = temp.path();
  Run("", 10000);
  ASSERT_TRUE(started);
  char system[MAX_PATH] = {}, windows[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  GetSystemWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(record.Value("path"), std::string(system) + ";" + windows + ";" + system + "\\Wbem");
  EXPECT_EQ(record.Value("temp"), temp.path() + "\\");
  EXPECT_EQ(record.Value("cwd"), temp.path());
}

TEST_F(ProcessTest, NoWaitReturnsAtOnce) {
  const DWORD elapsed = Run("hang=3000;exit=5", 0);
  EXPECT_TRUE(started);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_TRUE(record.WaitFor("pid", 5000));
}

TEST_F(ProcessTest, MissingFileIsNotStarted) {
  start.path = folder / "missing.exe";
  Run("", 10000);
  EXPECT_FALSE(started);
}

TEST_F(ProcessTest, ProgramOutlivingItsTimeOutIsKilledAndNotASuccess) {
  const DWORD elapsed = Run("hang=30000;exit=0", 500);
  EXPECT_TRUE(started);
  EXPECT_FALSE(ended);
  EXPECT_EQ(exitCode, install::kKilledExitCode);
  EXPECT_LT(elapsed, 10000u);
  // Really ended before the call returned, and not by finishing its work.
  ASSERT_NE(record.Pid(), 0u);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, record.Pid());
  if (process) {
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    CloseHandle(process);
  }
  EXPECT_EQ(record.Value("exit"), "");
}

// Where a desktop shell runs, a program is started with the shell's user's token; where
// none does (Wine has no shell process), it is started directly.
TEST_F(ProcessTest, StartAsTheDesktopUserOrDirectly) {
  HANDLE own = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own));
  platform::KernelHandle ownToken(own);
  HANDLE primary = nullptr;
  ASSERT_TRUE(DuplicateTokenEx(own, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary));
  platform::KernelHandle userToken(primary);

  ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
  start.parameters = "/u";
  EXPECT_EQ(install::StartWithDesktopToken(start, userToken.get()), install::StartRoute::kAsDesktopUser);
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  EXPECT_EQ(record.Value("cmdline"), "\"" + start.path + "\" /u");

  DeleteFileA(record.path().c_str());
  EXPECT_EQ(install::StartWithDesktopToken(start, nullptr), install::StartRoute::kDirect);
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  EXPECT_EQ(record.Value("cmdline"), "\"" + start.path + "\" /u");

  EXPECT_FALSE(install::DesktopUserToken()) << "this prefix has a desktop shell process";
  DeleteFileA(record.path().c_str());
  EXPECT_EQ(install::StartAsDesktopUser(start), install::StartRoute::kDirect);
  EXPECT_TRUE(record.WaitFor("exit", 10000));

  start.path = folder / "missing.exe";
  EXPECT_EQ(install::StartWithDesktopToken(start, userToken.get()), install::StartRoute::kNotStarted);
  EXPECT_EQ(install::StartWithDesktopToken(start, nullptr), install::StartRoute::kNotStarted);
}

}  // namespace
