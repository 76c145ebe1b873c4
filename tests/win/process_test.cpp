// Starting real programs (the stand-in uninstaller) through the shell under Wine.
#include "install/process_win.h"

#include <gtest/gtest.h>

#include "standin_fixture.h"

namespace {

using fixture::ScopedEnvironment;
using fixture::StandinRecord;

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() : program(folder / "uninst.exe"), record(folder / "record.txt") {}
  void SetUp() override { ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", program)); }
  void TearDown() override { fixture::EndProcess(record.Pid(), 10000); }

  // Runs the stand-in with `options`; returns the elapsed milliseconds.
  DWORD Run(const std::string& options, const std::string& params, bool hidden, uint32_t timeoutMs) {
    ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
    ScopedEnvironment settings("PDROP_STANDIN_UNINSTALLER", options);
    DWORD start = GetTickCount();
    result = ExecuteProgram(program, params, exitCode, hidden, timeoutMs);
    return GetTickCount() - start;
  }

  TempFolder folder;
  std::string program;
  StandinRecord record;
  bool result = false;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    DeleteFileA(record.path().c_str());
    Run(c.options, " /S", c.hidden, 10000);
    EXPECT_TRUE(result);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(record.Value("exit"), std::to_string(c.exitCode));  // it had ended
    EXPECT_EQ(record.Value("args"), "/S");
    EXPECT_EQ(record.Value("show"), std::to_string(c.show));
  }
}

TEST_F(ProcessTest, ParametersArePassedUnchanged) {
  Run("", "/u \"a b\"  x", false, 10000);
  EXPECT_TRUE(result);
  EXPECT_EQ(record.Value("args"), "/u \"a b\"  x");
}

TEST_F(ProcessTest, NoTimeOutReturnsAtOnce) {
  DWORD elapsed = Run("hang=3000;exit=5", " /S", false, 0);
  EXPECT_TRUE(result);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_TRUE(record.WaitFor("pid", 5000));  // it was started all the same
}

TEST_F(ProcessTest, MissingFileFailsWithoutExitCode) {
  program = folder / "missing.exe";
  Run("", " /S", true, 10000);
  EXPECT_FALSE(result);
  EXPECT_EQ(exitCode, 0u);
}

TEST_F(ProcessTest, ProgramOutlivingItsTimeOutIsKilledAndNotASuccess) {
  DWORD elapsed = Run("hang=30000;exit=0", " /S", true, 500);
  EXPECT_FALSE(result);
  EXPECT_EQ(exitCode, kKilledExitCode);
  EXPECT_NE(exitCode, 0u);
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

}  // namespace

namespace {

// Puts the stand-in browser where the shell finds "iexplore.exe" first, the system
// folder, for as long as it lives; Wine's own browser is kept aside and put back. Wine
// prefers its built-in programs to files in the system folder unless told otherwise.
class StandinBrowser {
 public:
  StandinBrowser() {
    SetNativeFirst(true);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    path_ = std::string(system) + "\\iexplore.exe";
    saved_ = path_ + ".pdrop-saved";
    // A run that died half-way left the original aside already: keep that one.
    if (GetFileAttributesA(saved_.c_str()) == INVALID_FILE_ATTRIBUTES) MoveFileA(path_.c_str(), saved_.c_str());
    ok_ = fixture::CopyStandin("standin_browser", path_);
  }
  ~StandinBrowser() {
    SetNativeFirst(false);
    if (GetFileAttributesA(saved_.c_str()) != INVALID_FILE_ATTRIBUTES)
      MoveFileExA(saved_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  StandinBrowser(const StandinBrowser&) = delete;
  StandinBrowser& operator=(const StandinBrowser&) = delete;
  bool ok() const { return ok_; }

 private:
  // Read by each new process at its start; the environment variable would not reach
  // processes that this one starts.
  static void SetNativeFirst(bool on) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      return;
    if (on)
      RegSetValueExA(key, "iexplore.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
    else
      RegDeleteValueA(key, "iexplore.exe");
    RegCloseKey(key);
  }

  std::string path_, saved_;
  bool ok_ = false;
};

TEST(OpenUrlTest, OpensOnlyPlainWebAddresses) {
  TempFolder folder;
  fixture::ScopedEnvironment recordPath("PDROP_STANDIN_BROWSER_RECORD", folder / "browser.txt");
  StandinRecord record(folder / "browser.txt");
  StandinBrowser browser;
  ASSERT_TRUE(browser.ok());

  for (const char* refused : {"file:///C:/windows/system32/calc.exe", "http://example.com/\" -private",
                              "http://example.com/\r\nx", "", "example.com"})
    OpenUrl(refused);
  OpenUrl("HTTP://example.com/a b?c=\xC0\xBD");
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  Sleep(500);  // a wrongly started browser would have recorded by now
  EXPECT_EQ(record.Values("args"), std::vector<std::string>{"HTTP://example.com/a%20b?c=\xC0\xBD"});
}

}  // namespace
