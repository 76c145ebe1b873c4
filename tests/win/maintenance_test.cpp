// The uninstaller run and the software list refresh, against the stand-in uninstaller
// and the local test HTTP server.
#include "install/copy/maintenance_win.h"

#include <gtest/gtest.h>

#include "platform/run_log_win.h"
#include "standin_fixture.h"
#include "test_server_client.h"

namespace {

using fixture::StandinRecord;

class RunUninstallerTest : public ::testing::Test {
 protected:
  RunUninstallerTest()
      : inFolder(folder.path()),
        recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", folder / "record.txt"),
        options("PDROP_STANDIN_UNINSTALLER", "hang=500"),
        record(folder / "record.txt") {}
  void SetUp() override { ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, "")); }

  TempFolder folder;
  TempFolder copy;  // the installed copy's folder
  fixture::ScopedCurrentDirectory inFolder;
  fixture::ScopedEnvironment recordPath, options;
  StandinRecord record;
};

std::string WindowsFolder() {
  char windows[MAX_PATH] = {};
  return std::string(windows, GetSystemWindowsDirectoryA(windows, MAX_PATH));
}

TEST_F(RunUninstallerTest, RunsTheSignedUninstallerHiddenInAProtectedFolderAndWaits) {
  ASSERT_TRUE(fixture::CopySample("uninst.exe", copy / "uninst.exe"));

  std::unique_ptr<install::StagingFolder> workFolder;
  install::RunUninstaller(Wide(copy.path() + "\\"), workFolder);  // as the lookup gives it: ending in "\"
  ASSERT_TRUE(workFolder && workFolder->ok());

  EXPECT_EQ(record.Value("exit"), "0");  // it had ended when the call returned
  EXPECT_EQ(record.Value("args"), "/S");
  EXPECT_EQ(record.Value("show"), std::to_string(SW_HIDE));
  EXPECT_EQ(record.Value("exe"), copy.path() + "\\uninst.exe") << "started in place";
  // It works and unpacks where only administrators can write and finds nothing of the
  // user's on its PATH. The folder stays for a copy of itself it may have started there,
  // and goes with the folder's owner.
  const std::string staging = record.Value("cwd");
  EXPECT_EQ(staging, platform::Narrow(workFolder->path()));
  EXPECT_EQ(staging.rfind(WindowsFolder() + "\\Temp\\pdrop-", 0), 0u) << staging;
  EXPECT_EQ(record.Value("temp"), staging + "\\");
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(record.Value("path"), std::string(system) + ";" + WindowsFolder() + ";" + system + "\\Wbem");
  EXPECT_NE(GetFileAttributesA(staging.c_str()), INVALID_FILE_ATTRIBUTES);
  workFolder.reset();
  EXPECT_EQ(GetFileAttributesA(staging.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(fixture::FileLines(folder / platform::kLogFileName).empty());
}

TEST_F(RunUninstallerTest, AnUninstallerThatFailsTheCheckIsNotRun) {
  const struct {
    const char* sample;
    const char* logged;
  } cases[] = {
      {nullptr, "uninst.exe refused: unsigned"},
      {"foreign.exe", "uninst.exe refused: signer "},
      {"tampered.exe", "uninst.exe refused: signature invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));
    ASSERT_TRUE(c.sample ? fixture::CopySample(c.sample, copy / "uninst.exe")
                         : fixture::CopyStandin("standin_uninstaller", copy / "uninst.exe"));
    std::unique_ptr<install::StagingFolder> workFolder;
    install::RunUninstaller(Wide(copy.path() + "\\"), workFolder);
    EXPECT_TRUE(record.Values("pid").empty()) << "it ran";
    EXPECT_FALSE(workFolder) << "a folder was made for nothing";
    const std::vector<std::string> log = fixture::FileLines(folder / platform::kLogFileName);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind(c.logged, 0), 0u) << log[0];
  }
}

class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() : inFolder(folder.path()) {}
  void SetUp() override {
    ASSERT_FALSE(testserver::BaseUrl().empty()) << "run under tools/wine/with-test-server";
    testserver::Reset();
    fixture::RemoveAllCopies();
    ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));
  }
  void TearDown() override { fixture::RemoveAllCopies(); }

  void Refresh() { install::for_tests::RefreshSoftwareListWith({testserver::Url(kPath), 10}); }
  std::vector<std::string> Log() { return fixture::FileLines(folder / platform::kLogFileName); }

  static constexpr char kPath[] = "/software2.xml";
  TempFolder folder;
  fixture::ScopedCurrentDirectory inFolder;
};

TEST_F(RefreshTest, RetriesUntilTheListArrives) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  testserver::Route(kPath, R"("sequence": [{"status": 404}, {"status": 200, "body": "<list>2</list>"}])");

  Refresh();

  EXPECT_EQ(Log(), (std::vector<std::string>{"update software.xml failed", "software.xml updated"}));
  EXPECT_EQ(testserver::Requests(kPath).size(), 2u);
  std::string stored;
  ASSERT_TRUE(ReadWholeFile(copy.folder() + "\\software.xml", stored));
  EXPECT_EQ(stored, "<list>2</list>");
}

TEST_F(RefreshTest, GivesUpAfterFiveFailures) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  testserver::Route(kPath, R"("status": 500, "body": "broken")");

  Refresh();

  EXPECT_EQ(Log(), std::vector<std::string>(5, "update software.xml failed"));
  EXPECT_EQ(testserver::Requests(kPath).size(), 5u);
  EXPECT_EQ(GetFileAttributesA((copy.folder() + "\\software.xml").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Only the first product name counts; with no folder for it nothing is fetched and
// nothing is written at the root of the current drive.
TEST_F(RefreshTest, NoFolderForTheFirstNameFetchesNothing) {
  fixture::InstalledCopy copy(install::kProductName2010, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  testserver::Route(kPath, R"("status": 200, "body": "<list/>")");
  ASSERT_EQ(GetFileAttributesA("\\software.xml"), INVALID_FILE_ATTRIBUTES);

  Refresh();

  EXPECT_EQ(Log(), std::vector<std::string>(5, "update software.xml failed"));
  EXPECT_TRUE(testserver::Requests(kPath).empty());
  EXPECT_EQ(GetFileAttributesA("\\software.xml"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((copy.folder() + "\\software.xml").c_str()), INVALID_FILE_ATTRIBUTES);
}

// With our own rights (no split token under Wine) the list goes into the folder that was
// held and judged: links on the way to it (a moved AppData) lead there as for any
// program, but a folder that is itself a link could lead the write into one of the
// system's, so nothing is fetched or written for it.
TEST_F(RefreshTest, OnlyAFolderThatIsNoLinkItselfIsWritten) {
  ASSERT_FALSE(fixture::SamplesFolder().empty()) << "run through ctest";
  const std::string behind = fixture::Sample("reparse\\target\\copy");
  ASSERT_TRUE(CreateDirectoryA(behind.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const struct {
    std::string location;
    std::vector<std::string> log;
    size_t requests;
  } cases[] = {
      {fixture::Sample("reparse\\link\\copy"), {"software.xml updated"}, 1},
      {fixture::Sample("reparse\\link"), {"software.xml not written: its folder is a link"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    testserver::Reset();
    testserver::Route(kPath, R"("status": 200, "body": "<list/>")");
    ASSERT_TRUE(WriteWholeFile(folder / platform::kLogFileName, ""));
    fixture::UninstallEntry entry(install::kProductName, c.location);
    ASSERT_TRUE(entry.ok());

    Refresh();

    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(testserver::Requests(kPath).size(), c.requests);
    std::string stored;
    EXPECT_EQ(ReadWholeFile(c.location + "\\software.xml", stored), c.requests == 1) << stored;
  }
  DeleteFileA((behind + "\\software.xml").c_str());
  RemoveDirectoryA(behind.c_str());
}

// A second name planted as the list is replaced, never written through: the file it
// names elsewhere stays as it was.
TEST_F(RefreshTest, APlantedSecondNameIsReplacedNotWrittenThrough) {
  fixture::InstalledCopy copy(install::kProductName, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  const std::string elsewhere = folder / "elsewhere.txt";
  ASSERT_TRUE(WriteWholeFile(elsewhere, "keep"));
  ASSERT_TRUE(CreateHardLinkA((copy.folder() + "\\software.xml").c_str(), elsewhere.c_str(), nullptr));
  testserver::Route(kPath, R"("status": 200, "body": "<list/>")");

  Refresh();

  EXPECT_EQ(Log(), std::vector<std::string>{"software.xml updated"});
  std::string stored, kept;
  ASSERT_TRUE(ReadWholeFile(copy.folder() + "\\software.xml", stored));
  EXPECT_EQ(stored, "<list/>");
  ASSERT_TRUE(ReadWholeFile(elsewhere, kept));
  EXPECT_EQ(kept, "keep");
  // Nothing of the new file's making is left beside it.
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((copy.folder() + "\\~pdl*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
