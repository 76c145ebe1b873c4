// Where the browser is taken from, and what opening a link starts, in the test prefix's
// real registry and Program Files folder.
#include "install/browser/browser_win.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include "standin_fixture.h"

namespace {

using fixture::ScopedEnvironment;
using fixture::StandinRecord;

constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe";

std::string ProgramFiles() {
  char folder[MAX_PATH] = {};
  return SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAM_FILES, FALSE) ? folder : "";
}

// Sets the default value of the App Paths key under `root` for as long as it lives and
// puts back what was there.
class AppPathsRegistration {
 public:
  AppPathsRegistration(HKEY root, DWORD type, const std::string& value) : root_(root) {
    RegCreateKeyExA(root, kAppPaths, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
    DWORD size = sizeof(saved_);
    hadValue_ =
        RegQueryValueExA(key_, nullptr, nullptr, &savedType_, reinterpret_cast<BYTE*>(saved_), &size) == ERROR_SUCCESS;
    savedSize_ = size;
    RegSetValueExA(key_, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  ~AppPathsRegistration() {
    if (hadValue_)
      RegSetValueExA(key_, nullptr, 0, savedType_, reinterpret_cast<const BYTE*>(saved_), savedSize_);
    else
      RegDeleteValueA(key_, nullptr);
    RegCloseKey(key_);
    if (root_ == HKEY_CURRENT_USER) RegDeleteKeyA(HKEY_CURRENT_USER, kAppPaths);
  }
  AppPathsRegistration(const AppPathsRegistration&) = delete;
  AppPathsRegistration& operator=(const AppPathsRegistration&) = delete;

 private:
  HKEY root_;
  HKEY key_ = nullptr;
  bool hadValue_ = false;
  DWORD savedType_ = 0, savedSize_ = 0;
  char saved_[1024] = {};
};

// The stand-in browser installed below Program Files, where only administrators write.
class InstalledBrowser {
 public:
  InstalledBrowser() : folder_(ProgramFiles() + "\\Pdrop Test Browser") {
    CreateDirectoryA(folder_.c_str(), nullptr);
    ok_ = fixture::CopyStandin("standin_browser", exe());
  }
  ~InstalledBrowser() { TempFolder::RemoveTree(folder_); }
  InstalledBrowser(const InstalledBrowser&) = delete;
  InstalledBrowser& operator=(const InstalledBrowser&) = delete;
  bool ok() const { return ok_; }
  std::string exe() const { return folder_ + "\\browser.exe"; }

 private:
  std::string folder_;
  bool ok_ = false;
};

TEST(BrowserTest, OnlyTheMachineWideRegistrationInsideProgramFilesIsTaken) {
  InstalledBrowser browser;
  ASSERT_TRUE(browser.ok());
  const std::string fallback = ProgramFiles() + "\\Internet Explorer\\iexplore.exe";
  ASSERT_NE(GetFileAttributesA(fallback.c_str()), INVALID_FILE_ATTRIBUTES) << "Wine's own browser is missing";
  TempFolder userFolder;
  ASSERT_TRUE(fixture::CopyStandin("standin_browser", userFolder / "iexplore.exe"));

  const struct {
    const char* what;
    DWORD type;
    std::string value;
    std::string expected;
  } cases[] = {
      {"inside Program Files", REG_SZ, browser.exe(), browser.exe()},
      {"quoted", REG_SZ, "\"" + browser.exe() + "\"", browser.exe()},
      {"outside Program Files", REG_SZ, userFolder / "iexplore.exe", fallback},
      {"out through ..", REG_SZ, ProgramFiles() + "\\..\\" + (userFolder / "iexplore.exe").substr(3), fallback},
      {"with a variable of our environment", REG_EXPAND_SZ, "%ProgramFiles%\\Pdrop Test Browser\\browser.exe",
       fallback},
      {"a bare name", REG_SZ, "browser.exe", fallback},
      {"missing", REG_SZ, ProgramFiles() + "\\Pdrop Test Browser\\gone.exe", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppPathsRegistration machine(HKEY_LOCAL_MACHINE, c.type, c.value);
    EXPECT_EQ(platform::Narrow(install::FindBrowser()), c.expected);
  }

  // The user's own registration, which any of their processes can write, counts for nothing.
  AppPathsRegistration machine(HKEY_LOCAL_MACHINE, REG_SZ, browser.exe());
  AppPathsRegistration user(HKEY_CURRENT_USER, REG_SZ, userFolder / "iexplore.exe");
  EXPECT_EQ(platform::Narrow(install::FindBrowser()), browser.exe());
}

TEST(BrowserTest, WithoutEitherBrowserNothingIsFound) {
  const std::string fallback = ProgramFiles() + "\\Internet Explorer\\iexplore.exe";
  const std::string aside = fallback + ".pdrop-aside";
  ASSERT_TRUE(MoveFileA(fallback.c_str(), aside.c_str()));
  {
    AppPathsRegistration machine(HKEY_LOCAL_MACHINE, REG_SZ, ProgramFiles() + "\\Pdrop Test Browser\\gone.exe");
    EXPECT_EQ(platform::Narrow(install::FindBrowser()), "");
  }
  ASSERT_TRUE(MoveFileA(aside.c_str(), fallback.c_str()));
}

// A link opens the registered browser with the address as one quoted argument, never an
// "iexplore.exe" that sits in the working folder or on PATH.
TEST(BrowserTest, OpenUrlStartsTheRegisteredBrowserOnlyWithPlainWebAddresses) {
  InstalledBrowser browser;
  ASSERT_TRUE(browser.ok());
  AppPathsRegistration machine(HKEY_LOCAL_MACHINE, REG_SZ, browser.exe());
  TempFolder folder, planted;
  ASSERT_TRUE(fixture::CopyStandin("standin_browser", planted / "iexplore.exe"));
  fixture::ScopedCurrentDirectory inPlanted(planted.path());
  ScopedEnvironment path("PATH", planted.path());
  ScopedEnvironment recordPath("PDROP_STANDIN_BROWSER_RECORD", folder / "browser.txt");
  StandinRecord record(folder / "browser.txt");

  for (const char* refused : {"file:///C:/windows/system32/calc.exe", "http://example.com/\" -private",
                              "http://example.com/\r\nx", "", "example.com"})
    install::OpenUrl(refused);
  install::OpenUrl("HTTP://example.com/a b?c=\xC0\xBD");
  ASSERT_TRUE(record.WaitFor("exit", 10000));
  Sleep(500);  // a wrongly started browser would have recorded by now
  EXPECT_EQ(record.Values("exe"), std::vector<std::string>{browser.exe()});
  EXPECT_EQ(record.Values("args"), std::vector<std::string>{"\"HTTP://example.com/a%20b?c=\xC0\xBD\""});
}

}  // namespace
