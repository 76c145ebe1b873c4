// Finding the installed main downloader and reading its file version. Every call looks
// afresh: an installer may have put a copy in place since the last call.
#pragma once

#include <string>

// The product names the main downloader has been installed under, in search order.
inline constexpr char kProductName[] = "澜川下载器";
inline constexpr char kProductName2010[] = "澜川下载器 2010";
inline constexpr char kCompanyFolder[] = "澜川网络";
inline constexpr char kMainDownloaderExe[] = "varari.exe";
inline constexpr char kVersionFormat[] = "%d.%d.%d.%d";

// The file's fixed file version (not the product version) formatted by the wsprintfA
// template `format`, which receives the four parts as integers; empty when the file
// carries no version information.
std::string GetFileVersionText(const std::string& path, const char* format);

bool IsVistaOrLater();

// The shell's special folder `csidl` in the ANSI code page; empty when the shell does
// not know it (or, with `create` false, when it does not exist).
std::string GetSpecialFolder(int csidl, bool create);

// The folder holding (or registered as holding) the copy installed under
// `productName`, without a trailing separator unless the registry entry has one;
// empty when none is known. Only reads: it creates neither folders nor keys.
std::string FindInstallDir(const std::string& productName);

// Full path of the installed "varari.exe" under either product name; empty when none.
std::string FindMainDownloaderExe();

// The installed copy's file version; "0" when no copy is found, empty when the copy
// has no version information.
std::string GetInstalledVersion();

// The installed copy's folder ending in "\"; empty when no copy is found.
std::string GetMainDownloaderDir();
