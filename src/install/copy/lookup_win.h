// Finding the installed main downloader and reading its file version. Every call looks
// afresh: an installer may have put a copy in place since the last call.
#pragma once

#include <string>

#include "platform/unique_handle_win.h"

namespace install {

// The product names the main downloader has been installed under, in search order.
inline constexpr char kProductName[] = "澜川下载器";
inline constexpr char kProductName2010[] = "澜川下载器 2010";
inline constexpr char kCompanyFolder[] = "澜川网络";
inline constexpr char kMainDownloaderExe[] = "varari.exe";
inline constexpr wchar_t kMainDownloaderExeW[] = L"varari.exe";
inline constexpr char kVersionFormat[] = "%d.%d.%d.%d";

// The file's fixed file version (not the product version) formatted by the wsprintfA
// template `format`, which receives the four parts as integers; empty when the file
// carries no version information.
std::string GetFileVersionText(const std::wstring& path, const char* format);

[[nodiscard]] bool IsVistaOrLater();

// The shell's special folder `csidl`; empty when the shell does not know it (or, with
// `create` false, when it does not exist).
std::wstring GetSpecialFolder(int csidl, bool create);

// The folder holding (or registered as holding) the copy installed under
// `productName`, without a trailing separator unless the registry entry has one;
// empty when none is known. `registered`, when given, tells whether it is the folder the
// machine-wide entry names rather than our own profile's. Only reads: it creates
// neither folders nor keys.
//
// The names are GBK. An installer built for ANSI made them as the system's code page
// reads those bytes, so each name is looked for as itself first, then in that spelling.
std::wstring FindInstallDir(const std::string& productName, bool* registered = nullptr);

// A copy of the main downloader whose "varari.exe" is the publisher's signed program,
// held open against writing, renaming and deleting so that it stays the file that was
// checked until it has been started or let go.
struct InstalledCopy {
  std::wstring exe;  // full path; empty when no copy passed the check
  platform::FileHandle held;

  bool found() const { return !exe.empty(); }
  std::wstring Folder() const;  // the copy's folder ending in "\"; empty when none
  std::string Version() const;  // "0" when none; empty when it has no version information
};

// The first copy, under either product name (each in both spellings, see
// FindInstallDir), below the special folder or where its uninstall entry says, whose "varari.exe" passes the signature
// check. A copy that fails the check is passed over as if its file were missing; a line in the run log says why.
InstalledCopy FindInstalledCopy();

}  // namespace install
