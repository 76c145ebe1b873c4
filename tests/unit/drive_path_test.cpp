#include "install/trust/drive_path.h"

#include <gtest/gtest.h>

namespace {

TEST(DrivePath, OnlyAFullDriveLetterPathNamesADrive) {
  const struct {
    const wchar_t* path;
    const wchar_t* root;
  } cases[] = {
      {L"C:\\Program Files\\x.exe", L"C:\\"},
      {L"d:/games/x.exe", L"d:\\"},
      {L"\\\\?\\E:\\long\\x.exe", L"E:\\"},
      {L"C:\\", L"C:\\"},
      {L"\\\\host\\share\\x.exe", L""},               // a server: SMB, or WebDAV below it
      {L"\\\\host@SSL@443\\DavWWWRoot\\x.exe", L""},  // WebDAV by name
      {L"//host/share/x.exe", L""},                   // the same server with the other separator
      {L"\\/host\\share\\x.exe", L""},
      {L"\\\\?\\UNC\\host\\share\\x.exe", L""},
      {L"\\\\.\\C:\\x.exe", L""},  // a device path
      {L"\\\\.\\pipe\\x", L""},
      {L"\\??\\C:\\x.exe", L""},  // an object manager name
      {L"\\\\?\\GLOBALROOT\\x", L""},
      {L"C:x.exe", L""},  // relative to the drive's current folder
      {L"\\x.exe", L""},  // relative to the current drive
      {L"x.exe", L""},
      {L"1:\\x.exe", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(install::DriveRootOf(c.path), c.root) << std::wstring(c.path).size();
}

}  // namespace
