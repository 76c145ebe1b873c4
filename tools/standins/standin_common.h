// Shared helpers of the stand-in programs: options from the environment and a record
// file of what each program was asked to do. Texts are GBK whatever the system's code
// page, as the program's own are: read from the system in UTF-16 and converted.
//
// Options: one environment variable per program holding "key=value;key=value", in its
// own environment or else in the tests' settings file (see SettingsFilePath).
// Record: the file named by the program's record variable, else "<exe name>.record.txt"
// beside the exe. Each line is "<key> <value>" and is appended in one write, so a test
// can read the file while the program runs.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace standin {

inline std::string Narrowed(const wchar_t* wide, size_t length) {
  int size = ::WideCharToMultiByte(936, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string value(static_cast<size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(936, 0, wide, static_cast<int>(length), value.data(), size, nullptr, nullptr);
  return value;
}
inline std::string Narrowed(const wchar_t* wide) { return Narrowed(wide, wcslen(wide)); }

inline std::wstring Widened(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int size = ::MultiByteToWideChar(936, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(size > 0 ? size : 0));
  return wide;
}

// The file in which the tests also leave the stand-ins' settings, one "NAME=value" line
// each, in UTF-8: the program starts installers and uninstallers with a list of allowed
// variables only, so those never see the settings in their environment.
inline std::wstring SettingsFilePath() {
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(windows, length) + L"\\pdrop-standins.txt";
}

// The value of `name` in the settings file, converted to GBK; empty when
// the file or the line is missing.
inline std::string SettingsFileText(const std::wstring& name) {
  HANDLE file = ::CreateFileW(SettingsFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char piece[4096];
  DWORD count = 0;
  while (::ReadFile(file, piece, sizeof(piece), &count, nullptr) && count > 0) bytes.append(piece, count);
  ::CloseHandle(file);
  const std::string prefix(name.begin(), name.end());  // ASCII names
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    if (bytes.compare(at, prefix.size() + 1, prefix + "=") == 0) {
      const std::string utf8 = bytes.substr(at + prefix.size() + 1, end - at - prefix.size() - 1);
      std::wstring wide(utf8.size(), L'\0');
      const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                             static_cast<int>(wide.size()));
      return Narrowed(wide.data(), static_cast<size_t>(size > 0 ? size : 0));
    }
    at = end + 1;
  }
  return {};
}

// Read in UTF-16 and converted: Wine's GetEnvironmentVariableA cuts a value with
// double-byte characters short by one byte per such character. A variable this process
// lacks is looked up in the settings file (see SettingsFilePath).
inline std::string EnvironmentText(const char* name) {
  std::wstring wideName(name, name + std::char_traits<char>::length(name));  // ASCII names
  std::wstring wide(32768, L'\0');
  DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), wide.data(), static_cast<DWORD>(wide.size()));
  if (length > 0 && length < wide.size()) return Narrowed(wide.data(), length);
  return SettingsFileText(wideName);
}

// The names in this process's environment, separated by ";".
inline std::string EnvironmentNames() {
  std::string names;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return names;
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    const wchar_t* equals = wcschr(entry + 1, L'=');  // "=C:=C:\..." names start with "="
    if (!names.empty()) names += ';';
    names += Narrowed(entry, equals ? static_cast<size_t>(equals - entry) : wcslen(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return names;
}

// The value of `key` in "key=value;key=value", or `fallback` when absent.
inline std::string Option(const std::string& options, const std::string& key, const std::string& fallback) {
  size_t start = 0;
  while (start <= options.size()) {
    size_t end = options.find(';', start);
    if (end == std::string::npos) end = options.size();
    std::string item = options.substr(start, end - start);
    size_t equals = item.find('=');
    if (equals != std::string::npos && item.substr(0, equals) == key) return item.substr(equals + 1);
    start = end + 1;
  }
  return fallback;
}

inline unsigned long NumberOption(const std::string& options, const std::string& key, unsigned long fallback) {
  std::string text = Option(options, key, std::string());
  return text.empty() ? fallback : std::strtoul(text.c_str(), nullptr, 10);
}

inline std::string ExePath() {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  return Narrowed(path, length);
}

// Everything up to and including the last separator.
inline std::string DirectoryOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The command line without the program name and the blanks after it.
inline std::string ArgumentsOf(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

class Record {
 public:
  explicit Record(const char* variable) : path_(EnvironmentText(variable)) {
    if (path_.empty()) {
      std::string exe = ExePath();
      size_t dot = exe.find_last_of('.');
      path_ = (dot == std::string::npos ? exe : exe.substr(0, dot)) + ".record.txt";
    }
  }

  void Line(const std::string& key, const std::string& value) const {
    std::string line = key + " " + value + "\r\n";
    HANDLE file =
        ::CreateFileW(Widened(path_).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
  }

  // What every stand-in notes first: who it is, how it was started and from where.
  void Start() const {
    Line("pid", std::to_string(::GetCurrentProcessId()));
    Line("exe", ExePath());
    const std::string commandLine = Narrowed(::GetCommandLineW());
    Line("cmdline", commandLine);
    Line("args", ArgumentsOf(commandLine.c_str()));
    wchar_t cwd[MAX_PATH * 2] = {};
    ::GetCurrentDirectoryW(MAX_PATH * 2, cwd);
    Line("cwd", Narrowed(cwd));
    wchar_t temp[MAX_PATH * 2] = {};
    ::GetTempPathW(MAX_PATH * 2, temp);
    Line("temp", Narrowed(temp));
    Line("path", EnvironmentText("PATH"));
    Line("environment", EnvironmentNames());
    Line("systemroot", EnvironmentText("SystemRoot"));
    Line("programfiles", EnvironmentText("ProgramFiles"));
    Line("pathext", EnvironmentText("PATHEXT"));
    Line("processor", EnvironmentText("PROCESSOR_ARCHITECTURE"));
    Line("appdata", EnvironmentText("APPDATA"));
    Line("userprofile", EnvironmentText("USERPROFILE"));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    ::GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    Line("show", std::to_string(show));
  }

 private:
  std::string path_;
};

}  // namespace standin
