#include "platform/run_log_win.h"

#include <windows.h>

#include "platform/text_win.h"
#include "platform/unique_handle_win.h"

namespace platform {

namespace {

// The file is found in the current folder, which the user controls, and we write it as
// administrator: only a plain file with one name is ours to write. A link, a junction or
// a second hard link would lead the write to a file of someone else's choosing.
bool IsPlainFileWithOneName(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return ::GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
         info.nNumberOfLinks == 1 && ::GetFileType(file) == FILE_TYPE_DISK;
}

}  // namespace

void WriteLog(const char* fileName, const std::string& line) {
  // Logging is switched on by placing the file: it is never created here. Others may read
  // while a line goes in, but a second writer fails and loses its line instead of mixing
  // it into this one.
  platform::FileHandle file(::CreateFileW(platform::Widen(fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
  if (!file || !IsPlainFileWithOneName(file.get())) return;
  ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
  const std::string text = line + "\r\n";
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace platform
