// Finding the installed main downloader in the test prefix's real folders and registry.
#include "install/copy/lookup_win.h"

#include <gtest/gtest.h>

#include "install/process/process_win.h"
#include "standin_fixture.h"

namespace {

using fixture::InstalledCopy;
using fixture::UninstallEntry;

// 64-bit Windows keeps a second view of the registry for 32-bit programs; 32-bit Windows
// has only the one.
bool HasTwoRegistryViews() {
#ifdef _WIN64
  // A 64-bit program runs only on 64-bit Windows, so there is nothing to ask.
  return true;
#else
  BOOL wow64 = FALSE;
  // The flag is set only for a 32-bit process on 64-bit Windows. If the call itself fails, the
  // answer is one view and the test that needs two is skipped.
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

// The tests share the user's real folders and registry, so copies are removed before each test as
// well as after it. The first removal clears what an interrupted run left behind, which the lookup
// would otherwise find.
class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture::RemoveAllCopies(); }
  void TearDown() override { fixture::RemoveAllCopies(); }
};

// The copy the lookup settles on: its program, folder and version.
struct Found {
  std::string exe, folder, version;
  bool operator==(const Found& o) const { return exe == o.exe && folder == o.folder && version == o.version; }
};
std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "exe " << f.exe << ", folder " << f.folder << ", version " << f.version;
}
Found Lookup() {
  const install::InstalledCopy copy = install::FindInstalledCopy();
  return {platform::Narrow(copy.exe), platform::Narrow(copy.Folder()), copy.Version()};
}

TEST_F(LookupTest, NoCopyFindsNothingAndCreatesNoKeys) {
  EXPECT_EQ(Lookup(), (Found{"", "", "0"}));
  for (const char* product : {install::kProductName, install::kProductName2010}) {
    EXPECT_EQ(platform::Narrow(install::FindInstallDir(product)), "");
    EXPECT_FALSE(fixture::UninstallKeyExists(product, KEY_WOW64_32KEY)) << product;
    EXPECT_FALSE(fixture::UninstallKeyExists(product, KEY_WOW64_64KEY)) << product;
  }
}

TEST_F(LookupTest, CopyUnderSecondProductNameOnly) {
  InstalledCopy copy(install::kProductName2010, "2.5.1.37");
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(platform::Narrow(install::FindInstallDir(install::kProductName)), "");
  EXPECT_EQ(platform::Narrow(install::FindInstallDir(install::kProductName2010)), copy.folder());
  EXPECT_EQ(Lookup(), (Found{copy.exe(), copy.folder() + "\\", "2.5.1.37"}));
}

TEST_F(LookupTest, FirstProductNameWins) {
  InstalledCopy first(install::kProductName, "1.6.5.2288");
  InstalledCopy second(install::kProductName2010, "9.0.0.0");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(Lookup(), (Found{first.exe(), first.folder() + "\\", "1.6.5.2288"}));
}

TEST_F(LookupTest, FolderWithoutTheExeFallsBackToSecondName) {
  InstalledCopy second(install::kProductName2010, "3.0.0.1");
  ASSERT_TRUE(second.ok());
  // A leftover folder of the first name, holding only the uninstaller.
  std::string leftover = fixture::ProductFolder(install::kProductName);
  ASSERT_TRUE(CreateDirectoryA(leftover.c_str(), nullptr));
  ASSERT_TRUE(fixture::CopyStandin("standin_uninstaller", leftover + "\\uninst.exe"));
  EXPECT_EQ(Lookup().exe, second.exe());
}

TEST_F(LookupTest, CopyFoundThroughInstallLocationEndingInSeparator) {
  TempFolder elsewhere;
  ASSERT_TRUE(fixture::CopySample("varari-1.2.3.4.exe", elsewhere / "varari.exe"));
  UninstallEntry entry(install::kProductName, elsewhere.path() + "\\");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(platform::Narrow(install::FindInstallDir(install::kProductName)), elsewhere.path() + "\\");
  EXPECT_EQ(Lookup(), (Found{elsewhere.path() + "\\\\varari.exe", elsewhere.path() + "\\\\", "1.2.3.4"}));
}

// The release build is 32-bit: an entry in the 64-bit view is one it cannot see.
TEST_F(LookupTest, EntryOnlyInThe64BitViewIsNotSeen) {
  if (!HasTwoRegistryViews()) GTEST_SKIP() << "a 32-bit Windows has one registry view";
  TempFolder elsewhere;
  ASSERT_TRUE(fixture::CopySample("varari-1.2.3.4.exe", elsewhere / "varari.exe"));
  std::string location = elsewhere.path();
  UninstallEntry entry(install::kProductName, REG_SZ, std::string(location.c_str(), location.size() + 1),
                       KEY_WOW64_64KEY);
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(platform::Narrow(install::FindInstallDir(install::kProductName)), "");
  EXPECT_EQ(Lookup().version, "0");
}

TEST_F(LookupTest, InstallLocationValueForms) {
  const char product[] = "pdrop-test-product";
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
    std::string expected;
  } cases[] = {
      {"string", REG_SZ, std::string("C:\\Games\\x\0", 11), "C:\\Games\\x"},
      {"no terminator", REG_SZ, "C:\\Games\\x", "C:\\Games\\x"},
      {"cut at the first zero", REG_SZ, std::string("C:\\a\0C:\\b\0", 10), "C:\\a"},
      {"expandable, not expanded", REG_EXPAND_SZ, std::string("C:\\%TEMP%\\x\0", 12), "C:\\%TEMP%\\x"},
      // Not a full path on a fixed local drive: never looked at, not even for a file in it.
      {"relative to the current folder", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9), ""},
      {"a server's folder", REG_SZ, "\\\\host\\share\\x", ""},
      {"a WebDAV folder", REG_SZ, "\\\\host@SSL\\DavWWWRoot\\x", ""},
      {"empty", REG_SZ, std::string(), ""},
      {"number", REG_DWORD, std::string("\x01\x00\x00\x00", 4), ""},
      {"binary", REG_BINARY, "C:\\Games", ""},
      {"list of strings", REG_MULTI_SZ, std::string("C:\\a\0\0", 6), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallEntry entry(product, c.type, c.data);
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(platform::Narrow(install::FindInstallDir(product)), c.expected);
  }
}

TEST_F(LookupTest, DirectoryNamedLikeTheExeIsNotACopy) {
  // Once below the special folder, once through the uninstall entry.
  std::string folder = fixture::ProductFolder(install::kProductName);
  ASSERT_TRUE(CreateDirectoryA(fixture::CompanyFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((folder + "\\varari.exe").c_str(), nullptr));
  TempFolder elsewhere;
  ASSERT_TRUE(CreateDirectoryA((elsewhere / "varari.exe").c_str(), nullptr));
  UninstallEntry entry(install::kProductName2010, elsewhere.path());
  ASSERT_TRUE(entry.ok());

  EXPECT_EQ(Lookup(), (Found{"", "", "0"}));
}

TEST_F(LookupTest, FileVersionText) {
  TempFolder folder;
  ASSERT_TRUE(fixture::CopyStandin("standin_main_downloader", folder / "high.exe", "40000.65535.0.7"));
  ASSERT_TRUE(fixture::CopyStandin("standin_browser", folder / "plain.exe"));  // no version resource
  ASSERT_TRUE(WriteWholeFile(folder / "text.exe", "not a program"));

  // The fixed file version, not the product version (9.8.7.6 in the stand-in), with
  // every part unsigned.
  EXPECT_EQ(install::GetFileVersionText(Wide(folder / "high.exe"), install::kVersionFormat), "40000.65535.0.7");
  EXPECT_EQ(install::GetFileVersionText(Wide(fixture::StandinExe("standin_main_downloader")), install::kVersionFormat),
            "1.0.0.1");
  EXPECT_EQ(install::GetFileVersionText(Wide(folder / "plain.exe"), install::kVersionFormat), "");
  EXPECT_EQ(install::GetFileVersionText(Wide(folder / "text.exe"), install::kVersionFormat), "");
  EXPECT_EQ(install::GetFileVersionText(Wide(folder / "missing.exe"), install::kVersionFormat), "");
}

TEST_F(LookupTest, CopyWithoutVersionInformationHasEmptyVersion) {
  std::string folder = fixture::ProductFolder(install::kProductName);
  ASSERT_TRUE(CreateDirectoryA(fixture::CompanyFolder().c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(fixture::CopySample("publisher.exe", folder + "\\varari.exe"));  // signed, no version resource
  EXPECT_EQ(Lookup(), (Found{folder + "\\varari.exe", folder + "\\", ""}));
}

// A copy that is not the publisher's signed program counts as none: its version is not
// believed, and the next place, then the next name, is tried.
TEST_F(LookupTest, CopiesThatFailTheCheckArePassedOver) {
  TempFolder elsewhere;
  ASSERT_TRUE(fixture::CopySample("varari-3.0.0.1.exe", elsewhere / "varari.exe"));
  UninstallEntry registered(install::kProductName, elsewhere.path());
  ASSERT_TRUE(registered.ok());
  InstalledCopy second(install::kProductName2010, "9.0.0.0");
  ASSERT_TRUE(second.ok());
  const struct {
    const char* what;
    const char* sample;  // put in the first name's folder below the special folder
    Found expected;
  } cases[] = {
      {"unsigned", "unsigned.exe", {elsewhere / "varari.exe", elsewhere.path() + "\\", "3.0.0.1"}},
      {"signed by another", "foreign.exe", {elsewhere / "varari.exe", elsewhere.path() + "\\", "3.0.0.1"}},
      {"changed after signing", "tampered.exe", {elsewhere / "varari.exe", elsewhere.path() + "\\", "3.0.0.1"}},
      {"data hidden after the signature", "padded.exe", {elsewhere / "varari.exe", elsewhere.path() + "\\", "3.0.0.1"}},
  };
  std::string folder = fixture::ProductFolder(install::kProductName);
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));  // the company folder holds the second copy
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(fixture::CopySample(c.sample, folder + "\\varari.exe"));
    EXPECT_EQ(Lookup(), c.expected);
  }
  ASSERT_TRUE(fixture::CopyStandin("standin_main_downloader", elsewhere / "varari.exe", "3.0.0.1"));
  EXPECT_EQ(Lookup(), (Found{second.exe(), second.folder() + "\\", "9.0.0.0"})) << "both places of the first name fail";
}

// The stand-in installer puts a copy where the lookup finds it: what the end-to-end
// scenarios rely on.
TEST_F(LookupTest, CopyPutInPlaceByTheStandinInstaller) {
  TempFolder folder;
  std::string installDir = folder / "games";
  fixture::ScopedEnvironment record("PDROP_STANDIN_INSTALLER_RECORD", folder / "installer.txt");
  fixture::ScopedEnvironment options(
      "PDROP_STANDIN_INSTALLER", "register=1;product=" + std::string(install::kProductName2010) + ";dir=" + installDir +
                                     ";main=" + fixture::Sample("varari-1.6.5.2288.exe") +
                                     ";uninst=" + fixture::Sample("uninst.exe"));
  install::ProgramStart installer;
  installer.path = Wide(fixture::StandinExe("standin_installer"));
  installer.parameters = " /S";
  const platform::KernelHandle process = install::ExecuteProgram(installer);
  ASSERT_TRUE(process);
  uint32_t exitCode = 99;
  ASSERT_TRUE(install::WaitForProgram(process.get(), 60000, exitCode));
  ASSERT_EQ(exitCode, 0u);

  EXPECT_EQ(Lookup(), (Found{installDir + "\\varari.exe", installDir + "\\", "1.6.5.2288"}));
  EXPECT_NE(GetFileAttributesA((installDir + "\\uninst.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LookupTest, SpecialFolder) {
  std::string folder = platform::Narrow(install::GetSpecialFolder(CSIDL_LOCAL_APPDATA, false));
  EXPECT_EQ(folder, fixture::LocalAppData());
  DWORD attributes = GetFileAttributesA(folder.c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(install::GetSpecialFolder(0x7FFF, false), L"");  // no such folder
}

}  // namespace
