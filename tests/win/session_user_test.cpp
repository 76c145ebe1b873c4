// Who is at the session and the unelevated process of ours, as the test prefix has them:
// Wine signs its one user in at the session, and its processes run unelevated.
#include "install/rights/session_user_win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<BYTE> UserOf(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  return user;
}

platform::KernelHandle OwnToken() {
  HANDLE own = nullptr;
  return platform::KernelHandle(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &own) ? own
                                                                                                           : nullptr);
}

TEST(SessionUser, OurUserIsTheSessionsAndAnotherIsNot) {
  const platform::KernelHandle own = OwnToken();
  ASSERT_TRUE(own);
  EXPECT_TRUE(install::SessionUserIs(own.get()));
  // A token that tells no user is nobody's at the session.
  EXPECT_FALSE(install::SessionUserIs(nullptr));
}

DWORD IntegrityOf(HANDLE token) {
  BYTE label[64 + sizeof(TOKEN_MANDATORY_LABEL)] = {};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenIntegrityLevel, label, sizeof(label), &size)) return 0;
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label)->Label.Sid;
  return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1);
}

// Wine runs every process of its user at high integrity, as ours: none of them is taken
// for an unelevated one. Where ours is lower, the one found is our user's, unelevated.
TEST(SessionUser, OnlyAnUnelevatedProcessOfOurUserLendsItsToken) {
  const platform::KernelHandle own = OwnToken();
  ASSERT_TRUE(own);
  const platform::KernelHandle found = install::UnelevatedTokenOfUser(own.get());
  if (IntegrityOf(own.get()) >= SECURITY_MANDATORY_HIGH_RID) {
    EXPECT_FALSE(found) << "a high-integrity process was taken for an unelevated one";
    return;
  }
  ASSERT_TRUE(found);
  const std::vector<BYTE> ours = UserOf(own.get()), theirs = UserOf(found.get());
  ASSERT_FALSE(ours.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_TRUE(EqualSid(reinterpret_cast<const TOKEN_USER*>(ours.data())->User.Sid,
                       reinterpret_cast<const TOKEN_USER*>(theirs.data())->User.Sid));
  EXPECT_LT(IntegrityOf(found.get()), static_cast<DWORD>(SECURITY_MANDATORY_HIGH_RID));
  TOKEN_TYPE type = TokenImpersonation;
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(found.get(), TokenType, &type, sizeof(type), &size));
  EXPECT_EQ(type, TokenPrimary);
}

}  // namespace
