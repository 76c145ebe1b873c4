// Remote configuration retrieval against the local test server.
#include "config/remote_config_win.h"

#include <gtest/gtest.h>

#include <set>

#include "build_settings.h"
#include "temp_folder.h"
#include "test_server_client.h"

namespace {

// Loads configurations from a local test server and checks both which addresses were asked for and
// which values ended up in the result. A test usually sets prepared answers with
// testserver::Route, calls LoadFrom, then reads the returned Configuration or the list of
// requests. The general file pdrop.dat is asked for first and the game's own file second, so the
// second can override the first. SetUp clears the server and notes the temporary files present,
// and TearDown compares them again. The built-in address is tested by pointing WinInet's proxy
// settings at the same server.
const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Routes WinInet through the test server as its proxy while it lives, so that the
// built-in server's addresses reach the test server; the previous settings come back after.
// Wine 10's WinInet keeps the proxy it has once read for the life of the process, so the
// tests that set one are the suites named "...ThroughProxy", which run in a process of
// their own (win.tests.proxy).
class ProxyThroughTestServer {
 public:
  ProxyThroughTestServer() {
    RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                    &key_, nullptr);
    Save("ProxyEnable", enable_);
    Save("ProxyServer", server_);
    const DWORD on = 1;
    const std::string hostPort = testserver::BaseUrl().substr(7);  // after "http://"
    RegSetValueExA(key_, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegSetValueExA(key_, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(hostPort.c_str()),
                   static_cast<DWORD>(hostPort.size() + 1));
  }
  ~ProxyThroughTestServer() {
    Restore("ProxyEnable", enable_);
    Restore("ProxyServer", server_);
    RegCloseKey(key_);
  }

 private:
  struct Saved {
    bool present = false;
    DWORD type = 0;
    std::string data;
  };
  void Save(const char* name, Saved& saved) {
    DWORD size = 0;
    if (RegQueryValueExA(key_, name, nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return;
    saved.data.resize(size);
    saved.present = RegQueryValueExA(key_, name, nullptr, &saved.type, reinterpret_cast<BYTE*>(&saved.data[0]),
                                     &size) == ERROR_SUCCESS;
  }
  void Restore(const char* name, const Saved& saved) {
    if (!saved.present) {
      RegDeleteValueA(key_, name);
      return;
    }
    RegSetValueExA(key_, name, 0, saved.type, reinterpret_cast<const BYTE*>(saved.data.data()),
                   static_cast<DWORD>(saved.data.size()));
  }

  HKEY key_ = nullptr;
  Saved enable_, server_;
};

// Files in the temporary folder that a configuration load could leave behind.
std::set<std::string> LeftoverCandidates() {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  std::set<std::string> names;
  for (const char* pattern : {"kvc*.tmp", "pdl*.tmp"}) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(folder) + pattern).c_str(), &data);
    // The search also fails when nothing matches, which just adds no names for this pattern.
    if (find == INVALID_HANDLE_VALUE) continue;
    do names.insert(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
  }
  return names;
}

// The game file's path below the base: number 7 with suffix "a" would give "games/7a.dat". It has
// no leading slash, so the base must supply one.
std::string GameFile() { return "games/" + std::to_string(build::kGameNumber) + build::kGameSuffix + ".dat"; }

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testserver::BaseUrl().empty()) << "run under tools/wine/with-test-server";
    testserver::Reset();
    before_ = LeftoverCandidates();
  }
  void TearDown() override { EXPECT_EQ(LeftoverCandidates(), before_) << "a temporary file survived the load"; }

  // Loads with the test server's `path` as the first argument.
  config::Configuration LoadFrom(const std::string& path) {
    config::Configuration config;
    net::TimeBudget budget(60000);
    config::LoadRemoteConfig(config, {testserver::Url(path), "-testui"}, budget, {});
    return config;
  }

  // The paths requested from the test server, in order.
  static std::vector<std::string> RequestedPaths() {
    std::vector<std::string> paths;
    for (const auto& request : testserver::Requests()) paths.push_back(request.path);
    return paths;
  }

  std::set<std::string> before_;
};

TEST_F(RemoteConfigTest, BaseFromArgumentEndingInSlash) {
  LoadFrom("/cfg/");
  // No routes are set here: both files are requested in this order whatever the server answers to
  // the first.
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/cfg/pdrop.dat", "/cfg/" + GameFile()}));
}

// The base is a plain prefix, so "/cfg" and "pdrop.dat" join to "/cfgpdrop.dat"; a folder needs
// its own closing slash.
TEST_F(RemoteConfigTest, NamesAreAppendedWithoutSeparator) {
  LoadFrom("/cfg");
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/cfgpdrop.dat", "/cfg" + GameFile()}));
}

// Escaping the base again would request "/a%2520b/", and decoding it would put a bare space into
// the path.
TEST_F(RemoteConfigTest, PercentCharactersReachTheRequestUnchanged) {
  LoadFrom("/a%20b/");
  EXPECT_EQ(RequestedPaths(), (std::vector<std::string>{"/a%20b/pdrop.dat", "/a%20b/" + GameFile()}));
}

using RemoteConfigThroughProxy = RemoteConfigTest;

TEST_F(RemoteConfigThroughProxy, WithoutUsableArgumentTheBuiltInBaseIsAsked) {
  ProxyThroughTestServer proxy;
  const std::string builtIn = std::string(build::kServer) + "/pdrop2/";
  const std::string host = std::string(build::kServer).substr(7);
  const std::vector<std::vector<std::string>> argumentLists = {
      {}, {"-testui"}, {"HTTP://127.0.0.1/other/"}, {"https://127.0.0.1/other/"}, {" " + testserver::Url("/other/")},
  };
  for (const auto& arguments : argumentLists) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments[0]);
    testserver::Reset();
    config::Configuration config;
    net::TimeBudget budget(60000);
    config::LoadRemoteConfig(config, arguments, budget, {});
    const auto requests = testserver::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://" + host + ":80/pdrop2/pdrop.dat");
    EXPECT_EQ(requests[1].target, "http://" + host + ":80/pdrop2/" + GameFile());
    EXPECT_EQ(requests[0].host, host);
  }
}

TEST_F(RemoteConfigTest, OnlyTheGameFileAppliesWhenTheGeneralFileIsMissing) {
  testserver::Route("/cfg/pdrop.dat",
                    R"("status": 404, "body": "[ui]\r\ncaptionX=99\r\ncaption=from the error page\r\n")");
  testserver::Route("/cfg/" + GameFile(), R"("body": "[ui]\r\ncaption=game\r\n[forceupdate]\r\nlatest=2.0.0.0\r\n")");
  const config::Configuration initial;

  const config::Configuration config = LoadFrom("/cfg/");

  EXPECT_EQ(config.caption, "game");
  EXPECT_EQ(config.captionX, 0);
  EXPECT_EQ(config.progress, initial.progress);
  EXPECT_EQ(config.forceUpdateList, std::vector<std::string>{"latest=2.0.0.0"});
}

TEST_F(RemoteConfigTest, GameFileIsLoadedOverTheGeneralFile) {
  testserver::Route(
      "/cfg/pdrop.dat",
      R"("body": "[ui]\r\ncaption=general\r\ncaptionX=40\r\n[forceupdate]\r\nlatest=1.0.0.1\r\n0=1\r\n")");
  testserver::Route("/cfg/" + GameFile(), R"("body": "[ui]\r\ncaption=game\r\n[forceupdate]\r\nlatest=1.0.0.2\r\n")");

  const config::Configuration config = LoadFrom("/cfg/");

  EXPECT_EQ(config.caption, "game");
  EXPECT_EQ(config.captionX, 40) << "what the game file does not name keeps the general value";
  EXPECT_EQ(config.forceUpdateList, (std::vector<std::string>{"latest=1.0.0.2", "0=1"}));
}

TEST_F(RemoteConfigTest, AMissingGameFileDoesNotReloadTheGeneralOne) {
  testserver::Route("/cfg/pdrop.dat", R"("body": "[forceupdate]\r\nlatest=1.0.0.1\r\n")");
  testserver::Route("/cfg/" + GameFile(), R"("status": 500, "body": "[ui]\r\ncaption=error page\r\n")");
  const config::Configuration initial;

  const config::Configuration config = LoadFrom("/cfg/");

  EXPECT_EQ(config.caption, initial.caption);
  EXPECT_EQ(config.forceUpdateList, std::vector<std::string>{"latest=1.0.0.1"});
}

TEST_F(RemoteConfigTest, ShortenedFileIsNotLoaded) {
  testserver::Route("/cfg/pdrop.dat", R"("body": "[ui]\r\ncaption=cut", "content_length": 500)");
  const config::Configuration initial;

  const config::Configuration config = LoadFrom("/cfg/");

  EXPECT_EQ(config.caption, initial.caption);
}

TEST_F(RemoteConfigTest, UnreachableServerKeepsTheInitialValues) {
  const config::Configuration initial;
  config::Configuration config;
  net::TimeBudget budget(60000);
  config::LoadRemoteConfig(config, {"http://127.0.0.1:1/cfg/"}, budget, {});
  EXPECT_EQ(config.caption, initial.caption);
  EXPECT_TRUE(config.forceUpdateList.empty());
}

}  // namespace
