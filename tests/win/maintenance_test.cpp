// The uninstaller run and the software list refresh, against the stand-in uninstaller
// and the local test HTTP server.
#include "install/maintenance_win.h"

#include <gtest/gtest.h>

#include "install/run_log_win.h"
#include "standin_fixture.h"
#include "test_server_client.h"

namespace {

using fixture::StandinRecord;

TEST(RunUninstallerTest, RunsUninstHiddenSilentlyAndWaits) {
  TempFolder folder;
  ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", folder / "uninst.exe"));
  fixture::ScopedEnvironment recordPath("PDROP_STANDIN_UNINSTALLER_RECORD", folder / "record.txt");
  fixture::ScopedEnvironment options("PDROP_STANDIN_UNINSTALLER", "hang=500");
  StandinRecord record(folder / "record.txt");
  char cwd[MAX_PATH * 2] = {};
  GetCurrentDirectoryA(sizeof(cwd), cwd);

  RunUninstaller(folder.path() + "\\");  // as the lookup gives it: ending in "\"

  EXPECT_EQ(record.Value("exit"), "0");  // it had ended when the call returned
  EXPECT_EQ(record.Value("args"), "/S");
  EXPECT_EQ(record.Value("show"), std::to_string(SW_HIDE));
  EXPECT_EQ(record.Value("cwd"), cwd);
}

class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() : inFolder(folder.path()) {}
  void SetUp() override {
    ASSERT_FALSE(testserver::BaseUrl().empty()) << "run under tools/with-test-server";
    testserver::Reset();
    fixture::RemoveAllCopies();
    ASSERT_TRUE(WriteWholeFile(folder / kLogFileName, ""));
  }
  void TearDown() override { fixture::RemoveAllCopies(); }

  void Refresh() { detail::RefreshSoftwareListWith({testserver::Url(kPath), 10}); }
  std::vector<std::string> Log() { return fixture::FileLines(folder / kLogFileName); }

  static constexpr char kPath[] = "/software2.xml";
  TempFolder folder;
  fixture::ScopedCurrentDirectory inFolder;
};

TEST_F(RefreshTest, RetriesUntilTheListArrives) {
  fixture::InstalledCopy copy(kProductName, "1.0.0.1");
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
  fixture::InstalledCopy copy(kProductName, "1.0.0.1");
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
  fixture::InstalledCopy copy(kProductName2010, "1.0.0.1");
  ASSERT_TRUE(copy.ok());
  testserver::Route(kPath, R"("status": 200, "body": "<list/>")");
  ASSERT_EQ(GetFileAttributesA("\\software.xml"), INVALID_FILE_ATTRIBUTES);

  Refresh();

  EXPECT_EQ(Log(), std::vector<std::string>(5, "update software.xml failed"));
  EXPECT_TRUE(testserver::Requests(kPath).empty());
  EXPECT_EQ(GetFileAttributesA("\\software.xml"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((copy.folder() + "\\software.xml").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
