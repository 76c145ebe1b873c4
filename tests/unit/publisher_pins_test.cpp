#include "install/trust/publisher_pins.h"

#include <gtest/gtest.h>

using install::ParsePublisherPins;
using install::PinProblem;
using install::Publisher;
using install::ReadPublisher;

namespace {

const std::string kA = "d29ace947d6cc2d233082b9741c79e52b74c231011566915a2a17683d497c17a";
// Upper-case digits, so that both letter cases are covered next to kA.
const std::string kB(64, 'F');

// Expects an even number of valid digits; std::stoi throws on a pair that does not start with one.
std::string Raw(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace

TEST(PublisherPins, TheSettingHoldsUpToFourHashes) {
  std::vector<std::string> pins;
  std::string problem;
  EXPECT_TRUE(ParsePublisherPins("", pins, problem));
  EXPECT_TRUE(pins.empty());
  ASSERT_TRUE(ParsePublisherPins(kA + ";" + kB, pins, problem)) << problem;
  EXPECT_EQ(pins, (std::vector<std::string>{Raw(kA), Raw(kB)}));
  // Repeated pins are kept and count towards the limit. A size of 4 also shows that the call
  // replaces the two pins left from before.
  ASSERT_TRUE(ParsePublisherPins(kA + ";" + kA + ";" + kB + ";" + kB, pins, problem));
  EXPECT_EQ(pins.size(), 4u);

  // Parsing is exact: no trimming, no empty entries, no other separator. Pins are numbered from 1
  // in the message.
  const std::pair<std::string, std::string> bad[] = {
      {kA + ";" + kA + ";" + kA + ";" + kA + ";" + kA, "more than 4 pins"},
      {kA.substr(1), "pin 1 is not 64 hexadecimal digits"},
      {kA + "0", "pin 1 is not"},
      {kA + ";", "pin 2 is not"},
      {";" + kA, "pin 1 is not"},
      {kA + " ", "pin 1 is not"},
      {kA.substr(0, 63) + "g", "pin 1 is not"},
      {kA + "," + kB, "pin 1 is not"},
  };
  for (const auto& [setting, why] : bad) {
    EXPECT_FALSE(ParsePublisherPins(setting, pins, problem)) << setting;
    EXPECT_NE(problem.find(why), std::string::npos) << problem;
  }
}

// Chain entries are raw 32-byte hashes, and a match at any position is enough. An unusable setting
// must not behave like an empty one, which would turn pinning off.
TEST(PublisherPins, AnyPinnedKeyInTheChainPasses) {
  const std::string signer(32, 's'), issuer(32, 'i'), root = Raw(kA);
  const std::vector<std::string> chain = {signer, issuer, root};
  const struct {
    const char* what;
    std::string setting;
    std::vector<std::string> chain;
    std::string problem;
  } cases[] = {
      {"no pins: the name alone decides", "", chain, ""},
      {"the root pinned", kA, chain, ""},
      {"the root among others", kB + ";" + kA, chain, ""},
      {"nothing of the chain pinned", kB, chain, "no key in the signer's chain is pinned"},
      {"an empty chain", kA, {}, "no key in the signer's chain is pinned"},
      {"a broken setting passes nobody", "xyz", chain, "the build's publisher pins are not usable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Publisher publisher = ReadPublisher("Example", c.setting.c_str());
    EXPECT_EQ(publisher.name, "Example");
    EXPECT_EQ(PinProblem(publisher, c.chain), c.problem);
  }
}
