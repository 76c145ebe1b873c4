// A fresh, empty folder below the system's temporary folder for one test; removed with
// everything in it when the test ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/text_win.h"

// Creates a directory of its own in the constructor, builds paths below it and deletes the whole
// tree in the destructor, so the folder lives exactly as long as the object. Copying is deleted
// because two owners would both remove the same tree. The free functions after the class read and
// write whole files through wide paths, report failure as a bool, and have narrow overloads that
// convert with platform::Widen first.
class TempFolder {
 public:
  TempFolder() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    // Creating the directory is also the claim on its name: CreateDirectoryA fails on one that
    // exists, so if number 5000 is taken, 5001 is tried next.
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::string(base) + "pdrop-test-" + std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
  }
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
  std::wstring Wide(const std::string& name) const { return platform::Widen(*this / name); }

  // Names of the entries in the folder, "." and ".." left out.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = data.cFileName;
      // Entries keep the order the file system returns them in, which is not guaranteed to be
      // sorted.
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }

  static void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        // Without this skip the recursion would enter the folder itself again and then its parent,
        // outside the tree.
        if (name == "." || name == "..") continue;
        const std::string child = path + "\\" + name;
        // DeleteFileA refuses a read-only file, so the attributes are cleared first; the directory
        // test below uses those found by the search.
        SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(child);
        else
          DeleteFileA(child.c_str());
      } while (FindNextFileA(find, &data));
      // An open search handle keeps the directory in use, so it is closed before the removal
      // below.
      FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
  }

 private:
  std::string path_;
};

// Whole-file helpers for the tests.
inline bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  // Sharing for writing lets a file be read while another handle still has it open for writing.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[65536];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) bytes.append(buffer, count);
  CloseHandle(file);
  return true;
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure; empty bytes leave an empty file and return true.
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

// The test's own paths are GBK, as the program's texts are.
inline std::wstring Wide(const std::string& path) { return platform::Widen(path); }

inline bool ReadWholeFile(const std::string& path, std::string& bytes) { return ReadWholeFile(Wide(path), bytes); }
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  return WriteWholeFile(Wide(path), bytes);
}
