// Stand-in for the main downloader's installer "dazarad.exe". Run with " /S" it puts
// the stand-in main downloader (as "varari.exe", with a chosen file version) and the
// stand-in uninstaller ("uninst.exe") in place; both travel inside it as resources,
// since it runs from wherever it was downloaded to.
//
// Options, PDROP_STANDIN_INSTALLER="key=value;..." (the program passes only " /S"):
//   version=a.b.c.d  file version of the "varari.exe" put in place (default 1.0.0.1)
//   main=path        put this file in place as "varari.exe" instead of the embedded one,
//                    as it is: a signed copy of the wanted version, which patching a version
//                    into would break
//   uninst=path      the same for "uninst.exe"
//   product=name     product folder name (default "澜川下载器")
//   dir=path         install folder (default: local application data\澜川网络\<product>)
//   install=0|1      put the files in place at all (default 1)
//   register=0|1     write the uninstall entry's "InstallLocation" for <product> in the
//                    32-bit registry view (default 0)
//   location=text    the "InstallLocation" text to register (default: the folder)
//   ansi=0|1         name folders and the entry as an installer built for ANSI does, which
//                    hands the GBK names to the ANSI functions: they come out as the
//                    system's code page reads those bytes (default 0: as GBK, as meant)
//   delay=ms         pause before exiting (default 0)
//   exit=n           exit code (default 0)
// Record (PDROP_STANDIN_INSTALLER_RECORD, else "<exe>.record.txt"): the start lines of
// standin_common.h, then "options <the options text>", "installed <varari.exe path>", "version <a.b.c.d>",
// "registered <location>", "error <text>" and "exit <n>".
// Exit codes besides the chosen one: 1 when not started with "/S", 2 when installing
// or registering failed.
#include <windows.h>
#include <shlobj.h>

#include "file_version_patch.h"
#include "standin_common.h"

namespace {

constexpr int kMainDownloaderResource = 1;
constexpr int kUninstallerResource = 2;
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr int kNotSilent = 1;
constexpr int kFailed = 2;

bool ansi = false;  // set once from the options

// A GBK text of ours as the system gets it: read as GBK, or, as the ANSI functions read
// it, in the system's code page.
std::wstring FromText(const std::string& text) {
  if (!ansi) return standin::Widened(text);
  std::wstring wide(text.size(), L'\0');
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(size > 0 ? size : 0));
  return wide;
}

std::wstring LocalAppData() {
  if (ansi) {
    char folder[MAX_PATH] = {};
    return ::SHGetSpecialFolderPathA(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) ? FromText(folder) : L"";
  }
  wchar_t folder[MAX_PATH] = {};
  return ::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) ? folder : L"";
}

std::string EmbeddedExe(int id) {
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found)) : std::string();
}

// Creates every missing folder of `path`.
void CreateFolders(const std::wstring& path) {
  for (size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos; at = path.find_first_of(L"\\/", at + 1))
    ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  ::CreateDirectoryW(path.c_str(), nullptr);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  return ::CloseHandle(file) && ok;
}

std::string ReadWholeFile(const std::string& path) {
  HANDLE file =
      ::CreateFileW(standin::Widened(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(::GetFileSize(file, nullptr), '\0');
  DWORD read = 0;
  if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
    bytes.clear();
  ::CloseHandle(file);
  return bytes;
}

// The embedded main downloader with the wanted version, or the file the options name.
std::string MainDownloader(const std::string& options, const std::string& versionText) {
  const std::string path = standin::Option(options, "main", "");
  if (!path.empty()) return ReadWholeFile(path);
  standin::FileVersion version;
  std::string image = EmbeddedExe(kMainDownloaderResource);
  if (!standin::ParseFileVersion(versionText, version) || !standin::SetFixedFileVersion(image, version)) return {};
  return image;
}

std::string ForRecord(const std::wstring& path) { return standin::Narrowed(path.data(), path.size()); }

bool Install(const std::wstring& dir, const std::string& options, const standin::Record& record) {
  const std::string versionText = standin::Option(options, "version", "1.0.0.1");
  const std::string uninstallerPath = standin::Option(options, "uninst", "");
  std::string mainDownloader = MainDownloader(options, versionText);
  std::string uninstaller =
      uninstallerPath.empty() ? EmbeddedExe(kUninstallerResource) : ReadWholeFile(uninstallerPath);
  if (mainDownloader.empty() || uninstaller.empty()) {
    record.Line("error", "programs to install missing, or a bad version " + versionText);
    return false;
  }
  CreateFolders(dir);
  const std::wstring exe = dir + L"\\varari.exe";
  if (!WriteWholeFile(exe, mainDownloader) || !WriteWholeFile(dir + L"\\uninst.exe", uninstaller)) {
    record.Line("error", "cannot write into " + ForRecord(dir) + ": " + std::to_string(::GetLastError()));
    return false;
  }
  record.Line("installed", ForRecord(exe));
  record.Line("version", versionText);
  return true;
}

bool Register(const std::string& product, const std::wstring& location, const standin::Record& record) {
  HKEY key = nullptr;
  const std::wstring subKey = FromText(std::string(kUninstallKey) + product);
  LONG status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                                  nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = ::RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                              static_cast<DWORD>((location.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    record.Line("error", "cannot register: " + std::to_string(status));
    return false;
  }
  record.Line("registered", ForRecord(location));
  return true;
}

int Run(const standin::Record& record) {
  if (standin::ArgumentsOf(standin::Narrowed(::GetCommandLineW()).c_str()) != "/S") return kNotSilent;

  std::string options = standin::EnvironmentText("PDROP_STANDIN_INSTALLER");
  record.Line("options", options);
  ansi = standin::NumberOption(options, "ansi", 0) != 0;
  std::string product = standin::Option(options, "product", "澜川下载器");
  const std::string dirOption = standin::Option(options, "dir", "");
  const std::wstring dir =
      dirOption.empty() ? LocalAppData() + FromText("\\澜川网络\\" + product) : FromText(dirOption);
  if (standin::NumberOption(options, "install", 1) && !Install(dir, options, record)) return kFailed;
  const std::string location = standin::Option(options, "location", "");
  if (standin::NumberOption(options, "register", 0) &&
      !Register(product, location.empty() ? dir : FromText(location), record))
    return kFailed;
  ::Sleep(standin::NumberOption(options, "delay", 0));
  return static_cast<int>(standin::NumberOption(options, "exit", 0));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  standin::Record record("PDROP_STANDIN_INSTALLER_RECORD");
  record.Start();
  int code = Run(record);
  record.Line("exit", std::to_string(code));
  return code;
}
