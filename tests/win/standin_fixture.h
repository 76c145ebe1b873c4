// The stand-in programs and what they need around them in the test prefix: installed
// copies, uninstall entries, environment, current folder and their record files.
// Every object undoes what it made.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "../../tools/standins/file_version_patch.h"
#include "../../tools/standins/standin_common.h"
#include "install/copy/lookup_win.h"
#include "temp_folder.h"

namespace fixture {

// The stand-ins are built beside win_tests.exe.
inline std::string StandinExe(const std::string& name) {
  char path[MAX_PATH * 2] = {};
  std::string self(path, GetModuleFileNameA(nullptr, path, sizeof(path)));
  return self.substr(0, self.find_last_of('\\') + 1) + name + ".exe";
}

// Copies stand-in `name` to `dest`, with its fixed file version set to `version` when
// one is given.
inline bool CopyStandin(const std::string& name, const std::string& dest, const char* version = nullptr) {
  std::string image;
  if (!ReadWholeFile(StandinExe(name), image)) return false;
  if (version) {
    standin::FileVersion parsed;
    if (!standin::ParseFileVersion(version, parsed) || !standin::SetFixedFileVersion(image, parsed)) return false;
  }
  return WriteWholeFile(dest, image);
}

// The signed files the ctest fixture win.trust_samples made (tools/make-test-signing):
// samples of a small program and the stand-ins "varari-<version>.exe" and "uninst.exe"
// signed for the publisher. Empty when the tests run without the fixture.
inline std::string SamplesFolder() {
  const char* dir = std::getenv("PDROP_TRUST_SAMPLES");
  if (!dir) return {};
  // A Unix path; Wine shows the Unix root as drive Z:.
  std::string folder = std::string("Z:") + dir;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}
inline std::string Sample(const std::string& name) { return SamplesFolder() + "\\" + name; }

inline bool CopySample(const std::string& name, const std::string& dest) {
  std::string image;
  return ReadWholeFile(Sample(name), image) && WriteWholeFile(dest, image);
}

inline std::string LocalAppData() {
  char folder[MAX_PATH] = {};
  return SHGetSpecialFolderPathA(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) ? folder : "";
}
inline std::string CompanyFolder() { return LocalAppData() + "\\" + install::kCompanyFolder; }
inline std::string ProductFolder(const std::string& product) { return CompanyFolder() + "\\" + product; }

enum class Signed { kForThePublisher, kNot };

// A copy of the stand-in main downloader in the layout the installer makes, signed for
// the publisher (at one of the versions win.trust_samples signs) or not at all.
class InstalledCopy {
 public:
  InstalledCopy(const std::string& product, const char* version, Signed signature = Signed::kForThePublisher)
      : folder_(ProductFolder(product)) {
    CreateDirectoryA(CompanyFolder().c_str(), nullptr);
    CreateDirectoryA(folder_.c_str(), nullptr);
    ok_ = signature == Signed::kForThePublisher ? CopySample(std::string("varari-") + version + ".exe", exe())
                                                : CopyStandin("standin_main_downloader", exe(), version);
  }
  ~InstalledCopy() {
    TempFolder::RemoveTree(folder_);
    RemoveDirectoryA(CompanyFolder().c_str());  // only when no other copy is left in it
  }
  InstalledCopy(const InstalledCopy&) = delete;
  InstalledCopy& operator=(const InstalledCopy&) = delete;

  bool ok() const { return ok_; }
  const std::string& folder() const { return folder_; }
  std::string exe() const { return folder_ + "\\varari.exe"; }

 private:
  std::string folder_;
  bool ok_ = false;
};

inline std::string UninstallKey(const std::string& product) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
}

// `view` is KEY_WOW64_32KEY or KEY_WOW64_64KEY.
inline bool UninstallKeyExists(const std::string& product, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

inline void RemoveUninstallKey(const std::string& product, REGSAM view) {
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), view, 0);
}

// An uninstall entry whose "InstallLocation" holds `data` of registry type `type`
// (the bytes exactly as given: no terminator is added).
class UninstallEntry {
 public:
  UninstallEntry(const std::string& product, DWORD type, const std::string& data, REGSAM view = KEY_WOW64_32KEY)
      : product_(product), view_(view) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey(product).c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      return;
    ok_ = RegSetValueExA(key, "InstallLocation", 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  // A REG_SZ entry with its terminator.
  UninstallEntry(const std::string& product, const std::string& location)
      : UninstallEntry(product, REG_SZ, std::string(location.c_str(), location.size() + 1)) {}
  ~UninstallEntry() { RemoveUninstallKey(product_, view_); }
  UninstallEntry(const UninstallEntry&) = delete;
  UninstallEntry& operator=(const UninstallEntry&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string product_;
  REGSAM view_;
  bool ok_ = false;
};

// Removes every copy and entry a test may have left under either product name.
inline void RemoveAllCopies() {
  for (const char* product : {install::kProductName, install::kProductName2010}) {
    TempFolder::RemoveTree(ProductFolder(product));
    RemoveUninstallKey(product, KEY_WOW64_32KEY);
    RemoveUninstallKey(product, KEY_WOW64_64KEY);
  }
  RemoveDirectoryA(CompanyFolder().c_str());
}

// Copies this process's stand-in settings (the PDROP_STANDIN_ variables) into the file
// where stand-ins look for what the program's short list of variables does not pass on.
inline void WriteStandinSettingsFile() {
  std::string lines;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
    if (wcsncmp(entry, L"PDROP_STANDIN_", 14) != 0) continue;
    const int size = WideCharToMultiByte(CP_UTF8, 0, entry, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, entry, -1, utf8.data(), size, nullptr, nullptr);
    lines += utf8.c_str();
    lines += '\n';
  }
  if (block) FreeEnvironmentStringsW(block);
  HANDLE file = CreateFileW(standin::SettingsFilePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  CloseHandle(file);
}

inline std::string EnvironmentValue(const char* name) {
  char value[4096];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    char old[4096];
    DWORD length = GetEnvironmentVariableA(name, old, sizeof(old));
    had_ = length > 0 && length < sizeof(old);
    if (had_) old_.assign(old, length);
    SetEnvironmentVariableA(name, value.c_str());
    WriteStandinSettingsFile();
  }
  ~ScopedEnvironment() {
    SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr);
    WriteStandinSettingsFile();
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path) {
    char old[MAX_PATH * 2] = {};
    old_.assign(old, GetCurrentDirectoryA(sizeof(old), old));
    SetCurrentDirectoryA(path.c_str());
  }
  ~ScopedCurrentDirectory() { SetCurrentDirectoryA(old_.c_str()); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::string old_;
};

// The CR LF separated lines of a file; none when it does not exist.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::string text;
  std::vector<std::string> lines;
  if (!ReadWholeFile(path, text)) return lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// What a stand-in wrote to its record file: lines "<key> <value>".
class StandinRecord {
 public:
  explicit StandinRecord(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  std::vector<std::string> Values(const std::string& key) const {
    std::vector<std::string> values;
    for (const std::string& line : FileLines(path_))
      if (line.compare(0, key.size() + 1, key + " ") == 0) values.push_back(line.substr(key.size() + 1));
    return values;
  }
  std::string Value(const std::string& key) const {
    std::vector<std::string> values = Values(key);
    return values.empty() ? std::string() : values.front();
  }
  bool WaitFor(const std::string& key, DWORD timeoutMs) const {
    for (DWORD start = GetTickCount(); GetTickCount() - start <= timeoutMs; Sleep(20))
      if (!Values(key).empty()) return true;
    return !Values(key).empty();
  }
  DWORD Pid() const { return static_cast<DWORD>(std::strtoul(Value("pid").c_str(), nullptr, 10)); }

 private:
  std::string path_;
};

// Waits up to `graceMs` for the recorded process to end by itself, then kills it.
// True when it had ended by itself.
inline bool EndProcess(DWORD pid, DWORD graceMs) {
  if (pid == 0) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  if (!process) return true;  // already gone
  bool endedByItself = WaitForSingleObject(process, graceMs) == WAIT_OBJECT_0;
  if (!endedByItself) {
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  CloseHandle(process);
  return endedByItself;
}

}  // namespace fixture
