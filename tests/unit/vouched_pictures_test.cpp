#include "config/vouched_pictures.h"

#include <gtest/gtest.h>

namespace {

const std::string kHeader = "http://a/header.jpg";
const std::string kHash(32, 'h');

}  // namespace

TEST(VouchedPictures, AnUnkeyedBuildTakesEveryPicture) {
  config::VouchedPictures any;
  any.Add({{kHeader, kHash}});
  EXPECT_EQ(any.FetchRefusal("http://a/other.png"), "");
  EXPECT_EQ(any.BytesRefusal(kHeader, "whatever"), "");
}

TEST(VouchedPictures, AKeyedBuildTakesOnlyVouchedBytes) {
  config::VouchedPictures vouched;
  vouched.Require();
  vouched.Add({{kHeader, kHash}, {"http://a/bg.png", std::string(32, 'b')}});
  // A later file's word on an address replaces an earlier one's.
  vouched.Add({{"http://a/bg.png", std::string(32, 'c')}});
  const struct {
    const char* what;
    std::string address;
    std::string digest;
    std::string fetchRefusal;
    std::string bytesRefusal;
  } cases[] = {
      {"vouched and matching", kHeader, kHash, "", ""},
      {"vouched, other bytes", kHeader, std::string(32, 'x'), "", "its bytes do not match the signed hash"},
      {"no digest (hashing failed)", kHeader, "", "", "its bytes do not match the signed hash"},
      {"replaced by the later file", "http://a/bg.png", std::string(32, 'c'), "", ""},
      {"the earlier file's hash", "http://a/bg.png", std::string(32, 'b'), "",
       "its bytes do not match the signed hash"},
      {"not listed", "http://a/other.png", kHash, "no signed file vouches for it", "no signed file vouches for it"},
      // Addresses are compared as written: another spelling is another picture.
      {"another letter case", "http://a/HEADER.jpg", kHash, "no signed file vouches for it",
       "no signed file vouches for it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vouched.FetchRefusal(c.address), c.fetchRefusal);
    EXPECT_EQ(vouched.BytesRefusal(c.address, c.digest), c.bytesRefusal);
  }
}

TEST(VouchedPictures, TheLogLineCannotBeBrokenByTheAddress) {
  EXPECT_EQ(config::PictureRefusalLine("http://a/x.png\r\nforged", "why"), "http://a/x.png??forged refused: why");
}
