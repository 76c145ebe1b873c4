// Where the check finds the files, how it follows redirects, and how it shows their texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "check/console_text.h"
#include "check/fetch.h"
#include "check/site.h"
#include "net/redirect_rule.h"

namespace check {
namespace {

// An address maps to a file only if it begins with the served address and the rest is a plain
// relative path. The query is cut off and escapes are decoded, so a%20b.png is "a b.png". The
// checks see the decoded form: %2e%2e is refused like "..", and %5c as a backslash. An empty rest,
// an empty part or a bad escape also gives no path.
TEST(CheckSite, PictureAddressesBelowTheServedFolderNameItsFiles) {
  const std::string servedAt = "http://update.example.com/pdrop2/";
  const struct {
    const char* address;
    std::optional<std::string> path;
  } cases[] = {
      {"http://update.example.com/pdrop2/background.png", "background.png"},
      {"http://update.example.com/pdrop2/games/18-header.jpg", "games/18-header.jpg"},
      {"http://update.example.com/pdrop2/skin.png?v=2", "skin.png"},
      {"http://update.example.com/pdrop2/a%20b.png", "a b.png"},
      {"http://update.example.com/other/x.png", std::nullopt},
      {"http://cdn.example.com/pdrop2/x.png", std::nullopt},
      {"http://update.example.com/pdrop2/../secret.png", std::nullopt},
      {"http://update.example.com/pdrop2/%2e%2e/secret.png", std::nullopt},
      {"http://update.example.com/pdrop2/a//b.png", std::nullopt},
      {"http://update.example.com/pdrop2/a%5cb.png", std::nullopt},
      {"http://update.example.com/pdrop2/bad%zz.png", std::nullopt},
      {"http://update.example.com/pdrop2/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderPathOf(servedAt, c.address), c.path) << c.address;
}

TEST(CheckSite, AFolderIsReadLikeAServerWouldHandItOut) {
  // The folder may remain from an earlier run; create_directories accepts that and the file is
  // written anew.
  const std::string folder = testing::TempDir() + "check_site_test/";
  std::filesystem::create_directories(folder);
  // Binary mode keeps the line end a single byte on Windows, as the comparison of the body
  // expects. The file is closed before the site reads it, so the bytes are on disk.
  std::FILE* file = std::fopen((folder + "pdrop.dat").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("[ui]\n", file);
  std::fclose(file);

  // Both the folder and the address are passed without a final slash, and the site adds it. An
  // address site differs: there the base is used as given.
  const Site site = Site::Folder(folder.substr(0, folder.size() - 1), "http://update.example.com/pdrop2");
  EXPECT_EQ(site.ServedAt(), "http://update.example.com/pdrop2/");
  // Returns the address it was asked for as its failure text, so a test can tell a request that
  // left the folder from one answered by it.
  const Fetcher noNetwork = [](const std::string& address) { return FetchResult{0, "", "asked for " + address}; };
  const FetchResult general = site.FetchConfig("pdrop.dat", noNetwork);
  EXPECT_EQ(general.status, 200);
  EXPECT_EQ(general.body, "[ui]\n");
  // A file the folder lacks gives 404, as a server would answer, not a transfer failure with
  // status 0.
  EXPECT_EQ(site.FetchConfig("games/18.dat", noNetwork).status, 404);
  // The first address lies below the served one and is read from the folder; the second lies
  // elsewhere and is passed on to the fetcher.
  EXPECT_EQ(site.FetchPicture("http://update.example.com/pdrop2/pdrop.dat", noNetwork).status, 200);
  EXPECT_EQ(site.FetchPicture("http://elsewhere.example/x.png", noNetwork).failure,
            "asked for http://elsewhere.example/x.png");
}

TEST(CheckConsoleText, GbkBecomesTheConsolesTextAndEveryOtherByteIsShownAsItsValue) {
  EXPECT_EQ(ConsoleText("caption"), "caption");
  EXPECT_EQ(ConsoleText("\xC0\xBD\xB4\xA8 2010"), "\xE6\xBE\x9C\xE5\xB7\x9D 2010");  // 澜川 in UTF-8
  // Control characters are written as values although they are single valid bytes, so a tab or DEL
  // cannot disturb the console line.
  EXPECT_EQ(ConsoleText("a\tb\x7F"), "a\\x09b\\x7F");
  // 0xFF begins no GBK character, and 0xC0 would begin one but has no second byte after it, so
  // each is shown by its value.
  EXPECT_EQ(ConsoleText("ok\xFF\xC0"), "ok\\xFF\\xC0");
}

}  // namespace
}  // namespace check

namespace check {
namespace {

TEST(CheckRedirects, FollowedAsTheProgramFollowsThem) {
  // The number is how many redirects were already followed, so one below the limit still allows
  // another and the limit itself does not. Going from http to https is allowed but not back, and
  // the case of the scheme makes no difference.
  const struct {
    const char* from;
    const char* to;
    int redirects;
    bool followed;
  } cases[] = {
      {"http://a.example/x", "http://b.example/y", 0, true},
      {"http://a.example/x", "https://b.example/y", 0, true},
      {"https://a.example/x", "HTTPS://b.example/y", 0, true},
      {"https://a.example/x", "http://a.example/x", 0, false},
      {"HTTPS://a.example/x", "http://a.example/x", 0, false},
      {"http://a.example/x", "ftp://a.example/x", 0, false},
      {"http://a.example/x", "file:///c:/x", 0, false},
      {"http://a.example/x", "http://a.example/y", net::kMaxRedirects - 1, true},
      {"http://a.example/x", "http://a.example/y", net::kMaxRedirects, false},
  };
  for (const auto& c : cases) {
    // RedirectRefusal returns null when the redirect may be followed and a reason otherwise, hence
    // the comparison with nullptr.
    EXPECT_EQ(RedirectRefusal(c.from, c.to, c.redirects) == nullptr, c.followed) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace check
