// The run log against real files.
#include "platform/run_log_win.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

TEST(RunLog, AbsentFileIsNeverCreated) {
  TempFolder folder;
  platform::WriteLog((folder / "pdrop2.log").c_str(), "line");
  EXPECT_TRUE(folder.Names().empty());
}

TEST(RunLog, FolderOfThatNameIsLeftAlone) {
  TempFolder folder;
  ASSERT_TRUE(CreateDirectoryA((folder / "pdrop2.log").c_str(), nullptr));
  platform::WriteLog((folder / "pdrop2.log").c_str(), "line");
  EXPECT_EQ(GetFileAttributesA((folder / "pdrop2.log").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"pdrop2.log"});
}

TEST(RunLog, AppendsLinesWithTheirBytesUnchanged) {
  TempFolder folder;
  const std::string log = folder / "pdrop2.log";
  ASSERT_TRUE(WriteWholeFile(log, "earlier\r\n"));

  platform::WriteLog(log.c_str(), "Start download dazarad.exe, 0");
  platform::WriteLog(log.c_str(), "");
  platform::WriteLog(log.c_str(), "中文 \xff\x01");  // GBK text and odd bytes go in as they are

  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(log, bytes));
  EXPECT_EQ(bytes, "earlier\r\nStart download dazarad.exe, 0\r\n\r\n\xd6\xd0\xce\xc4 \xff\x01\r\n");
}

TEST(RunLog, RelativeNameIsResolvedAgainstTheCurrentFolder) {
  TempFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "pdrop2.log", ""));
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.path().c_str()));
  platform::WriteLog(platform::kLogFileName, "here");
  SetCurrentDirectoryA(previous);

  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(folder / "pdrop2.log", bytes));
  EXPECT_EQ(bytes, "here\r\n");
}

TEST(RunLog, LineIsLostWhileAnotherWriterHoldsTheFile) {
  TempFolder folder;
  const std::string log = folder / "pdrop2.log";
  ASSERT_TRUE(WriteWholeFile(log, "kept\r\n"));
  HANDLE other =
      CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  platform::WriteLog(log.c_str(), "lost");
  CloseHandle(other);
  platform::WriteLog(log.c_str(), "after");

  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(log, bytes));
  EXPECT_EQ(bytes, "kept\r\nafter\r\n");
}

// The file is found in a folder the user controls and written as administrator: a second
// name for another file placed there would turn logging into a write of that file. (Wine
// shows Unix links to files as the files themselves, so a symbolic link cannot be shown.)
TEST(RunLog, HardLinkToAnotherFileIsNeverWrittenThrough) {
  TempFolder folder;
  const std::string target = folder / "target.txt";
  const std::string log = folder / "pdrop2.log";
  ASSERT_TRUE(WriteWholeFile(target, "kept"));
  ASSERT_TRUE(CreateHardLinkA(log.c_str(), target.c_str(), nullptr)) << GetLastError();
  platform::WriteLog(log.c_str(), "line");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(target, bytes));
  EXPECT_EQ(bytes, "kept");
}

}  // namespace
