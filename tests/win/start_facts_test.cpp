// The facts the choice of start rights is made from, gathered in the test prefix. Wine
// keeps no access lists on files (it reads back one made from the Unix mode) and runs
// every process as one user, so a folder only administrators can write and a shell of
// another user are judged here from descriptors the system decodes.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "install/rights/desktop_shell_win.h"
#include "install/rights/folder_rights_win.h"
#include "platform/unique_handle_win.h"
#include "standin_fixture.h"

namespace {

platform::LocalMemory Descriptor(const char* sddl) {
  PSECURITY_DESCRIPTOR made = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &made, nullptr)) return {};
  return platform::LocalMemory(made);
}

std::string OwnUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const platform::KernelHandle owned(token);
  BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
  DWORD size = 0;
  char* text = nullptr;
  if (!GetTokenInformation(token, TokenUser, user, sizeof(user), &size) ||
      !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text))
    return {};
  const platform::LocalMemory freed(text);
  return text;
}

TEST(StartFacts, AFolderIsJudgedByWhoCanWriteItFromItsSecurity) {
  constexpr char kTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::string programFiles = std::string("O:") + kTrustedInstaller + "D:P(A;CI;FA;;;" + kTrustedInstaller +
                                   ")(A;OICI;0x1301bf;;;SY)(A;OICI;0x1301bf;;;BA)(A;OICI;0x1200a9;;;BU)"
                                   "(A;OICIIO;GA;;;CO)";
  const std::string own = OwnUserSid();
  ASSERT_FALSE(own.empty());
  HANDLE opened = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened));
  const platform::KernelHandle token(opened);
  using install::FolderWriters;
  const struct {
    std::string sddl;
    FolderWriters writers;
    const char* what;
  } cases[] = {
      {"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderWriters::kAdministrators, "the staging folder"},
      {programFiles, FolderWriters::kAdministrators,
       "Program Files: users read, the creator-owner entry only handed down"},
      {"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", FolderWriters::kOthers, "users may modify"},
      {"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;0x2;;;AU)", FolderWriters::kOthers, "signed-in users may add files"},
      {"O:BAD:P(A;OICI;FA;;;SY)(A;;WD;;;WD)", FolderWriters::kOthers, "everyone may change the access list"},
      {"O:BAD:P(A;OICI;FA;;;SY)(A;;GW;;;BU)", FolderWriters::kOthers, "users hold generic write"},
      {"O:BUD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderWriters::kOthers,
       "owned by the users, who may rewrite the list"},
      {"O:BAD:P(D;;FA;;;BU)(A;OICI;FA;;;SY)", FolderWriters::kAdministrators, "a denial grants nothing"},
      {"O:" + own + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + own + ")", FolderWriters::kAdministratorsAndUs,
       "our own profile"},
      {"O:" + own + "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderWriters::kAdministratorsAndUs,
       "ours by ownership alone"},
      {"O:" + own + "D:P(A;OICI;FA;;;" + own + ")(A;OICI;0x2;;;S-1-5-21-1-2-3-1001)", FolderWriters::kOthers,
       "our profile where another user may add files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::LocalMemory descriptor = Descriptor(c.sddl.c_str());
    ASSERT_TRUE(descriptor) << GetLastError();
    EXPECT_EQ(install::WritersOf(descriptor.get(), token.get()), c.writers);
    // Without our token, our own profile is anybody's.
    EXPECT_EQ(install::WritersOf(descriptor.get(), nullptr) == FolderWriters::kAdministrators,
              c.writers == FolderWriters::kAdministrators);
  }
  // An allow entry of another kind (here one with a condition, granting SYSTEM only) is
  // not read, so not trusted.
  const platform::LocalMemory administrators = Descriptor("O:BA");
  ASSERT_TRUE(administrators);
  PSID adminOwner = nullptr;
  BOOL ownerDefaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(administrators.get(), &adminOwner, &ownerDefaulted));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  struct {
    ACE_HEADER header;
    ACCESS_MASK mask;
    BYTE sid[12];
    BYTE condition[4];
  } callbackAce = {
      {ACCESS_ALLOWED_CALLBACK_ACE_TYPE, 0, sizeof(callbackAce)}, FILE_ALL_ACCESS, {}, {'a', 'r', 't', 'x'}};
  ASSERT_TRUE(CopySid(sizeof(callbackAce.sid), callbackAce.sid, system));
  FreeSid(system);
  alignas(DWORD) BYTE aclBytes[128];
  auto* acl = reinterpret_cast<PACL>(aclBytes);
  ASSERT_TRUE(InitializeAcl(acl, sizeof(aclBytes), ACL_REVISION));
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, MAXDWORD, &callbackAce, sizeof(callbackAce)));
  SECURITY_DESCRIPTOR conditional = {};
  ASSERT_TRUE(InitializeSecurityDescriptor(&conditional, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&conditional, adminOwner, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&conditional, TRUE, acl, FALSE));
  EXPECT_EQ(install::WritersOf(&conditional, token.get()), FolderWriters::kOthers);

  // No access list at all lets everybody in, whoever owns the folder.
  const platform::LocalMemory owned = Descriptor("O:BA");
  ASSERT_TRUE(owned);
  SECURITY_DESCRIPTOR open = {};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(owned.get(), &owner, &defaulted));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, owner, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_EQ(install::WritersOf(&open, token.get()), FolderWriters::kOthers);
}

// Wine keeps no owners on files (every one reads back as this user), so the owners a
// machine-wide registered copy's folder may have are given as descriptors: the system's,
// ours and the desktop user's count; another user's, or a group any user is in, not.
TEST(StartFacts, AFolderCountsAsOursOnlyForItsOwner) {
  const std::string own = OwnUserSid();
  ASSERT_FALSE(own.empty());
  HANDLE opened = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened));
  const platform::KernelHandle token(opened);
  const struct {
    std::string owner;
    HANDLE ownToken, desktopToken;
    bool counts;
    const char* what;
  } cases[] = {
      {"SY", nullptr, nullptr, true, "SYSTEM"},
      {"BA", nullptr, nullptr, true, "the Administrators"},
      {"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", nullptr, nullptr, true, "TrustedInstaller"},
      {own, token.get(), nullptr, true, "our own user"},
      {own, nullptr, token.get(), true, "the desktop's user"},
      {own, nullptr, nullptr, false, "a user who is neither us nor at the desktop"},
      {"S-1-5-21-1-2-3-1001", token.get(), token.get(), false, "another user"},
      {"BU", token.get(), token.get(), false, "the Users group"},
      {"WD", token.get(), token.get(), false, "Everyone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::LocalMemory descriptor = Descriptor(("O:" + c.owner + "D:P(A;OICI;FA;;;SY)").c_str());
    ASSERT_TRUE(descriptor) << GetLastError();
    EXPECT_EQ(install::OwnedByAdministratorsOrUsersOf(descriptor.get(), c.ownToken, c.desktopToken), c.counts);
  }
  // A descriptor without an owner belongs to nobody we know.
  const platform::LocalMemory ownerless = Descriptor("D:P(A;OICI;FA;;;SY)");
  ASSERT_TRUE(ownerless);
  EXPECT_FALSE(install::OwnedByAdministratorsOrUsersOf(ownerless.get(), token.get(), token.get()));
}

// A folder the user made is the user's, read from the held file's folder itself (Wine
// reads it back as written by the user and the Administrators only); and a folder it owns
// counts as the user's own for a copy registered machine-wide.
TEST(StartFacts, AUserFolderIsUserWritableAndOwnedByTheUser) {
  TempFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "program.exe", "x"));
  const platform::FileHandle held(
      CreateFileA((folder / "program.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(install::WritersOfFolderOf(held.get()), install::FolderWriters::kAdministratorsAndUs);
  EXPECT_TRUE(install::FolderOwnedByAdministratorsOrUs(held.get(), nullptr));
  // So an admin task there runs as an administrator only where nothing can be stepped
  // down to: under Wine, with no split token.
  const install::StartRightsChoice rights =
      install::ChooseDesktopRights(install::ProgramUse::kAdminTask, install::WritersOfFolderOf(held.get()));
  EXPECT_EQ(rights.choice.rights, install::StartRights::kOwn);
}

// Where Wine runs a desktop shell it is this user's; where it runs none, nothing is found.
TEST(StartFacts, TheDesktopShellIsFoundAsThisUsers) {
  const install::DesktopShell shell = install::FindDesktopShell();
  if (!shell.facts.found) {
    EXPECT_FALSE(shell.token);
    GTEST_SKIP() << "no desktop shell process in this prefix";
  }
  EXPECT_TRUE(shell.token);
  EXPECT_TRUE(shell.facts.sameUser);
  // Under Wine our token counts as not split: with this user's shell the program
  // starts with its own rights, as with UAC off.
  EXPECT_EQ(install::OwnElevation(), install::TokenElevation::kDefault);
  EXPECT_EQ(install::ChooseDesktopRights(install::ProgramUse::kUserProgram).choice.rights, install::StartRights::kOwn);
}

}  // namespace
