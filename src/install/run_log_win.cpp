#include "install/run_log_win.h"

#include <windows.h>

#include "platform/unique_handle_win.h"

void WriteLog(const char* fileName, const std::string& line) {
  // Logging is switched on by placing the file: it is never created here.
  const DWORD attributes = ::GetFileAttributesA(fileName);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;

  // Others may read while a line goes in, but a second writer fails and loses its line
  // instead of mixing it into this one.
  platform::FileHandle file(::CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
  const std::string text = line + "\r\n";
  DWORD written = 0;
  ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
