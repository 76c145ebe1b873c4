// The staging folder's protection, life and refusal of links, in the test prefix. Wine
// does not enforce access lists, so the list is read back rather than tried.
#include "install/staging/staging_folder_win.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include "platform/text_win.h"
#include "standin_fixture.h"

namespace {

std::string WindowsTemp() {
  char windows[MAX_PATH] = {};
  return std::string(windows, GetSystemWindowsDirectoryA(windows, MAX_PATH)) + "\\Temp";
}

// Owner and access list of a descriptor in the descriptor string format.
std::string OwnerAndAccess(PSECURITY_DESCRIPTOR descriptor) {
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
    return "unreadable";
  std::string result = text;
  LocalFree(text);
  return result;
}

TEST(StagingFolderTest, OnlyAdministratorsAndTheSystemMayTouchIt) {
  std::string path;
  {
    install::StagingFolder staging;
    ASSERT_TRUE(staging.ok());
    path = platform::Narrow(staging.path());
    EXPECT_EQ(path.rfind(WindowsTemp() + "\\pdrop-", 0), 0u) << path;
    // Owner Administrators; full control for SYSTEM and Administrators, handed down to
    // what is made inside; nothing from the parent. Wine keeps no access lists on its
    // files (it reads back one made from the Unix mode), so the descriptor the folder is
    // made with is read back instead, through the platform's own decoding.
    const install::SecurityDescriptor made = install::StagingFolderSecurity();
    ASSERT_TRUE(made);
    EXPECT_EQ(OwnerAndAccess(made.get()), "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(made.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);

    // In use it can be neither renamed nor removed.
    EXPECT_FALSE(MoveFileA(path.c_str(), (path + "-moved").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(path.c_str()));

    install::StagingFolder another;
    ASSERT_TRUE(another.ok());
    EXPECT_NE(platform::Narrow(another.path()), path);

    ASSERT_TRUE(CreateDirectoryA((path + "\\unpacked").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(path + "\\unpacked\\part.bin", "x"));
    ASSERT_TRUE(WriteWholeFile(path + "\\dazarad.exe", "x"));
  }
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind with what it held";
}

// tools/make-test-signing's fixture made "reparse/link", a Unix link to "reparse/target".
TEST(StagingFolderTest, PathsThroughALinkAreRefused) {
  ASSERT_FALSE(fixture::SamplesFolder().empty()) << "run through ctest";
  const std::wstring reparse = platform::Widen(fixture::Sample("reparse"));
  ASSERT_NE(GetFileAttributesW((reparse + L"\\link").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_TRUE(install::PassesThroughReparsePoint(reparse + L"\\link"));
  EXPECT_TRUE(install::PassesThroughReparsePoint(reparse + L"\\link\\below"));
  EXPECT_FALSE(install::PassesThroughReparsePoint(reparse + L"\\target"));
  EXPECT_FALSE(install::PassesThroughReparsePoint(reparse + L"\\target\\not yet made"));
  EXPECT_TRUE(install::PassesThroughReparsePoint(L"relative\\path"));

  EXPECT_FALSE(install::StagingFolder(reparse + L"\\link").ok());
  install::StagingFolder direct(reparse + L"\\target");
  EXPECT_TRUE(direct.ok());
}

bool AnyOwner(const std::wstring&) { return true; }
bool OwnerIsSomeoneElse(const std::wstring& folder) { return folder.find(L"fedcba") == std::wstring::npos; }

// What a run that ended without removing its folder left behind goes at the next start;
// what is recent, not ours by its owner or not a folder of ours by its name stays. Wine
// keeps no owners (every file is the user's), so the owner is told apart by the test.
TEST(StagingFolderTest, StaleFoldersOfEarlierRunsAreRemoved) {
  TempFolder parent;
  const std::wstring wideParent = platform::Widen(parent.path());
  for (const char* name : {"pdrop-0123456789abcdef", "pdrop-fedcba9876543210", "other-0123456789abcdef"}) {
    ASSERT_TRUE(CreateDirectoryA((parent / name).c_str(), nullptr)) << name;
    ASSERT_TRUE(CreateDirectoryA((parent / name + "\\unpacked").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(parent / name + "\\unpacked\\dazarad.exe", "x"));
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  install::RemoveStaleStagingFolders(wideParent, now, AnyOwner);  // all made just now
  EXPECT_EQ(parent.Names().size(), 3u);

  ULARGE_INTEGER later;
  later.LowPart = now.dwLowDateTime;
  later.HighPart = now.dwHighDateTime;
  later.QuadPart += 25ULL * 60 * 60 * 10000000;  // a day and an hour on
  const FILETIME tomorrow = {later.LowPart, later.HighPart};
  // Not owned by the Administrators (under Wine: by the user): left alone.
  install::RemoveStaleStagingFolders(wideParent, tomorrow);
  EXPECT_EQ(parent.Names().size(), 3u);
  install::RemoveStaleStagingFolders(wideParent, tomorrow, OwnerIsSomeoneElse);
  EXPECT_EQ(parent.Names(), (std::vector<std::string>{"other-0123456789abcdef", "pdrop-fedcba9876543210"}));
}

}  // namespace
