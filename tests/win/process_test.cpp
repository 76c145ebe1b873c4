// Starting real programs (the stand-in uninstaller and browser) under Wine.
#include "install/process/process_win.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "install/browser/browser_win.h"
#include "install/rights/desktop_shell_win.h"
#include "standin_fixture.h"

namespace {

using fixture::ScopedEnvironment;
using fixture::StandinRecord;

class ProcessTest : public ::testing::Test {
 protected:
  ProcessTest() : record(folder / "record.txt") { start.path = folder.Wide("uninst.exe"); }
  void SetUp() override { ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", platform::Narrow(start.path))); }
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
  EXPECT_EQ(record.Value("cmdline"), "\"" + platform::Narrow(start.path) + "\" /u \"a b\"  x");
  EXPECT_EQ(record.Value("exe"), platform::Narrow(start.path));
}

// A program of the same name in the working folder or on PATH is never taken for it.
TEST_F(ProcessTest, NeitherTheCurrentFolderNorPathIsSearched) {
  TempFolder elsewhere;
  ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", elsewhere / "uninst.exe"));
  fixture::ScopedCurrentDirectory inElsewhere(elsewhere.path());
  ScopedEnvironment path("PATH", elsewhere.path());
  start.path = L"uninst.exe";
  Run("", 10000);
  EXPECT_FALSE(started);
  EXPECT_TRUE(record.Values("pid").empty());
}

TEST_F(ProcessTest, SealedEnvironmentHoldsOnlyAllowedEntriesTheSystemPathAndTheGivenTemp) {
  TempFolder temp;
  ScopedEnvironment path("PATH", folder.path() + ";C:\\planted");
  ScopedEnvironment userTemp("TEMP", folder.path());
  ScopedEnvironment planted("PDROP_PLANTED", "x");
  ScopedEnvironment systemRoot("SystemRoot", folder.path());
  // Values any user can set for their processes: the system's own are passed on instead.
  const std::string programFiles = fixture::EnvironmentValue("ProgramFiles");
  const std::string pathExt = fixture::EnvironmentValue("PATHEXT");
  const std::string processor = fixture::EnvironmentValue("PROCESSOR_ARCHITECTURE");
  ASSERT_FALSE(programFiles.empty() || pathExt.empty() || processor.empty());
  ScopedEnvironment plantedProgramFiles("ProgramFiles", folder.path());
  ScopedEnvironment plantedPathExt("PATHEXT", ".PLANTED");
  ScopedEnvironment plantedProcessor("PROCESSOR_ARCHITECTURE", "planted");
  const std::string appData = fixture::EnvironmentValue("APPDATA");
  const std::string profile = fixture::EnvironmentValue("USERPROFILE");
  ASSERT_FALSE(appData.empty() || profile.empty());
  ScopedEnvironment plantedAppData("APPDATA", folder.path());
  ScopedEnvironment plantedProfile("USERPROFILE", folder.path());
  start.sealedTempFolder = Wide(temp.path());
  start.directory = Wide(temp.path());
  Run("", 10000);
  ASSERT_TRUE(started);
  char system[MAX_PATH] = {}, windows[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  GetSystemWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_EQ(record.Value("path"), std::string(system) + ";" + windows + ";" + system + "\\Wbem");
  EXPECT_EQ(record.Value("temp"), temp.path() + "\\");
  EXPECT_EQ(record.Value("cwd"), temp.path());
  EXPECT_EQ(record.Value("systemroot"), windows) << "the system's own, not ours";
  EXPECT_EQ(record.Value("programfiles"), programFiles);
  EXPECT_EQ(record.Value("pathext"), pathExt);
  EXPECT_EQ(record.Value("processor"), processor);
  EXPECT_EQ(record.Value("appdata"), appData) << "the profile's own, as the system tells it";
  EXPECT_EQ(record.Value("userprofile"), profile);

  const std::set<std::string> allowed = {"ALLUSERSPROFILE",
                                         "APPDATA",
                                         "COMMONPROGRAMFILES",
                                         "COMMONPROGRAMFILES(X86)",
                                         "COMMONPROGRAMW6432",
                                         "COMPUTERNAME",
                                         "HOMEDRIVE",
                                         "HOMEPATH",
                                         "LOCALAPPDATA",
                                         "NUMBER_OF_PROCESSORS",
                                         "OS",
                                         "PATHEXT",
                                         "PROCESSOR_ARCHITECTURE",
                                         "PROCESSOR_ARCHITEW6432",
                                         "PROCESSOR_IDENTIFIER",
                                         "PROCESSOR_LEVEL",
                                         "PROCESSOR_REVISION",
                                         "PROGRAMDATA",
                                         "PROGRAMFILES",
                                         "PROGRAMFILES(X86)",
                                         "PROGRAMW6432",
                                         "PUBLIC",
                                         "USERDOMAIN",
                                         "USERNAME",
                                         "USERPROFILE",
                                         "COMSPEC",
                                         "PATH",
                                         "SYSTEMDRIVE",
                                         "SYSTEMROOT",
                                         "TEMP",
                                         "TMP",
                                         "WINDIR"};
  std::set<std::string> names;
  std::stringstream list(record.Value("environment"));
  for (std::string name; std::getline(list, name, ';');) {
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // "=C:" entries are the system's own; Wine adds its own settings to every process.
    if (!name.empty() && name[0] != '=' && name.rfind("WINE", 0) != 0) names.insert(name);
  }
  for (const std::string& name : names) EXPECT_TRUE(allowed.count(name)) << name << " was passed on";
  for (const char* name : {"PATH", "TEMP", "TMP", "SYSTEMROOT", "WINDIR", "COMSPEC", "USERPROFILE", "APPDATA",
                           "NUMBER_OF_PROCESSORS", "PROCESSOR_ARCHITECTURE", "PROGRAMDATA", "PATHEXT"})
    EXPECT_TRUE(names.count(name)) << name << " is missing";
}

// A program started with our rights loads its DLLs from System32 first, never from the
// network or from files a low-integrity process wrote, where the system knows the policy.
TEST_F(ProcessTest, StartsWithTheImageLoadPolicyWhereTheSystemHasIt) {
  ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
  ScopedEnvironment settings("PDROP_STANDIN_UNINSTALLER", "hang=3000");
  const platform::KernelHandle process = install::ExecuteProgram(start);
  ASSERT_TRUE(process);
  EXPECT_TRUE(record.WaitFor("pid", 10000));  // taken, or started without where refused
  // Wine answers every such question with "no policy", whatever the process was given.
  if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine does not report a process's image load policy";
  using GetPolicyFn = BOOL(WINAPI*)(HANDLE, PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
  const auto getPolicy = reinterpret_cast<GetPolicyFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessMitigationPolicy")));
  PROCESS_MITIGATION_IMAGE_LOAD_POLICY policy = {};
  if (!getPolicy || !getPolicy(process.get(), ProcessImageLoadPolicy, &policy, sizeof(policy)))
    GTEST_SKIP() << "this system does not tell a process's image load policy (" << GetLastError() << ")";
  EXPECT_TRUE(policy.PreferSystem32Images);
  EXPECT_TRUE(policy.NoRemoteImages);
  EXPECT_TRUE(policy.NoLowMandatoryLabelImages);
}

TEST_F(ProcessTest, NoWaitReturnsAtOnce) {
  const DWORD elapsed = Run("hang=3000;exit=5", 0);
  EXPECT_TRUE(started);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_TRUE(record.WaitFor("pid", 5000));
}

TEST_F(ProcessTest, MissingFileIsNotStarted) {
  start.path = folder.Wide("missing.exe");
  Run("", 10000);
  EXPECT_FALSE(started);
}

// A scanner holds a new program for a moment: the start waits for it, but not for ever.
TEST_F(ProcessTest, AProgramHeldByAnotherIsStartedOnceLetGo) {
  platform::FileHandle scanner(CreateFileW(start.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner) << GetLastError();
  std::thread letGo([&scanner] {
    Sleep(1500);
    scanner.reset();
  });
  Run("exit=0", 10000);
  letGo.join();
  EXPECT_TRUE(started && ended);
  EXPECT_EQ(record.Value("exit"), "0");
}

TEST_F(ProcessTest, AProgramHeldThroughoutIsNotStartedAndTheCauseIsSaid) {
  platform::FileHandle scanner(CreateFileW(start.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(scanner) << GetLastError();
  const install::RightsChoice own{install::StartRights::kOwn, ""};
  std::string reason;
  EXPECT_EQ(install::StartWithRights(start, own, nullptr, &reason, nullptr), install::StartRoute::kNotStarted);
  EXPECT_EQ(reason, "start failed (error 32, tried for 10 s)");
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

int shellStarts = 0;
bool CountShellStart(const std::wstring&, const std::wstring&, const std::wstring&, int) {
  ++shellStarts;
  return true;
}

// Each choice carried out on the stand-in: our own token, the shell's token, or nothing.
TEST_F(ProcessTest, StartWithTheChosenRightsOrNotAtAll) {
  HANDLE own = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own));
  platform::KernelHandle ownToken(own);
  HANDLE primary = nullptr;
  ASSERT_TRUE(DuplicateTokenEx(own, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary));
  platform::KernelHandle shellToken(primary);
  const install::RightsChoice asShell{install::StartRights::kShellToken, ""};
  const install::RightsChoice asSelf{install::StartRights::kOwn, ""};
  const install::RightsChoice none{install::StartRights::kNone, "no desktop shell"};

  ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
  start.parameters = "/u";
  shellStarts = 0;
  std::string reason;
  EXPECT_EQ(install::StartWithRights(start, asShell, shellToken.get(), &reason, CountShellStart),
            install::StartRoute::kAsDesktopUser);
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  EXPECT_EQ(record.Value("cmdline"), "\"" + platform::Narrow(start.path) + "\" /u");

  // An unelevated process's token is used as the shell's would be.
  DeleteFileA(record.path().c_str());
  const install::RightsChoice asUnelevated{install::StartRights::kUnelevatedToken, ""};
  EXPECT_EQ(install::StartWithRights(start, asUnelevated, shellToken.get(), &reason, CountShellStart),
            install::StartRoute::kAsDesktopUser);
  ASSERT_TRUE(record.WaitFor("exit", 10000));

  DeleteFileA(record.path().c_str());
  EXPECT_EQ(install::StartWithRights(start, asSelf, shellToken.get(), &reason, CountShellStart),
            install::StartRoute::kDirect);
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  EXPECT_EQ(record.Value("cmdline"), "\"" + platform::Narrow(start.path) + "\" /u");

  // No fitting shell: nothing runs, not even with our own rights, and the reason is told.
  DeleteFileA(record.path().c_str());
  EXPECT_EQ(install::StartWithRights(start, none, shellToken.get(), &reason, CountShellStart),
            install::StartRoute::kNotStarted);
  EXPECT_EQ(reason, "no desktop shell");
  Sleep(500);
  EXPECT_TRUE(record.Values("pid").empty());

  // A start that fails for the program's own sake is not retried through the shell.
  start.path = folder.Wide("missing.exe");
  EXPECT_EQ(install::StartWithRights(start, asShell, shellToken.get(), &reason, CountShellStart),
            install::StartRoute::kNotStarted);
  EXPECT_EQ(reason, "start failed (error 2)");
  EXPECT_EQ(install::StartWithRights(start, asSelf, nullptr, &reason, CountShellStart),
            install::StartRoute::kNotStarted);
  EXPECT_EQ(shellStarts, 0);
}

// Under Wine every token is one Unix user's, so the program counts its own token as not
// split. Whether a desktop shell runs depends on the Wine (Wine 10 starts one with the
// desktop, Wine 8 has none without it): one found must be our own user's, and either way
// the direct start is the one taken.
TEST_F(ProcessTest, UnderWineTheProgramStartsWithItsOwnRights) {
  EXPECT_EQ(install::OwnElevation(), install::TokenElevation::kDefault);
  const install::DesktopShell shell = install::FindDesktopShell();
  if (shell.facts.found) {
    EXPECT_TRUE(shell.facts.sameUser) << "Wine's desktop shell runs as another user";
  }
  ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", record.path());
  EXPECT_EQ(install::StartAsDesktopUser(start), install::StartRoute::kDirect);
  EXPECT_TRUE(record.WaitFor("exit", 10000));
}

}  // namespace
