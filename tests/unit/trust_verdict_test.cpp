#include "install/trust/trust_verdict.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(TrustVerdict, OnlyAChainEndingShortOfARootIsLeftToTheMachine) {
  const struct {
    uint32_t status;
    install::VerdictUse use;
    const char* what;
  } cases[] = {
      {0, install::VerdictUse::kAccepted, "accepted"},
      {0x800B0109, install::VerdictUse::kChainOpen, "root not in the store yet"},
      {0x800B010A, install::VerdictUse::kChainOpen, "no root reached at all"},
      {0x800B0100, install::VerdictUse::kRefused, "unsigned"},
      {0x80096010, install::VerdictUse::kRefused, "bad digest"},
      {0x80096004, install::VerdictUse::kRefused, "bad certificate signature"},
      {0x800B0101, install::VerdictUse::kRefused, "expired"},
      {0x800B010C, install::VerdictUse::kRefused, "revoked"},
      {0x800B0111, install::VerdictUse::kRefused, "explicitly distrusted"},
      {0x800B010D, install::VerdictUse::kRefused, "test root"},
      {0x800B0110, install::VerdictUse::kRefused, "wrong usage"},
      {0x00000001, install::VerdictUse::kRefused, "any other failure"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(install::UseOfVerdict(static_cast<int32_t>(c.status)), c.use) << c.what;
  }
}

}  // namespace
