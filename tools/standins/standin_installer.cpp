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
//   ansi=0|1         make folders, files and the entry through the ANSI functions, as an
//                    installer built for ANSI does: the GBK names then come out as the
//                    system's code page reads them (default 0: through the wide ones)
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

std::string LocalAppData() {
  if (ansi) {
    char folder[MAX_PATH] = {};
    return ::SHGetSpecialFolderPathA(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) ? folder : "";
  }
  wchar_t folder[MAX_PATH] = {};
  return ::SHGetSpecialFolderPathW(nullptr, folder, CSIDL_LOCAL_APPDATA, FALSE) ? standin::Narrowed(folder) : "";
}

void MakeFolder(const std::string& path) {
  if (ansi)
    ::CreateDirectoryA(path.c_str(), nullptr);
  else
    ::CreateDirectoryW(standin::Widened(path).c_str(), nullptr);
}

HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return ansi ? ::CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)
              : ::CreateFileW(standin::Widened(path).c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string EmbeddedExe(int id) {
  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = found ? ::LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  return data ? std::string(static_cast<const char*>(data), ::SizeofResource(nullptr, found)) : std::string();
}

// Creates every missing folder of `path`.
void CreateFolders(const std::string& path) {
  for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos; at = path.find_first_of("\\/", at + 1))
    MakeFolder(path.substr(0, at));
  MakeFolder(path);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  HANDLE file = OpenFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  return ::CloseHandle(file) && ok;
}

std::string ReadWholeFile(const std::string& path) {
  HANDLE file = OpenFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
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

bool Install(const std::string& dir, const std::string& options, const standin::Record& record) {
  const std::string versionText = standin::Option(options, "version", "1.0.0.1");
  const std::string uninstallerPath = standin::Option(options, "uninst", "");
  std::string mainDownloader = MainDownloader(options, versionText);
  std::string uninstaller = uninstallerPath.empty() ? EmbeddedExe(kUninstallerResource) : ReadWholeFile(uninstallerPath);
  if (mainDownloader.empty() || uninstaller.empty()) {
    record.Line("error", "programs to install missing, or a bad version " + versionText);
    return false;
  }
  CreateFolders(dir);
  std::string exe = dir + "\\varari.exe";
  if (!WriteWholeFile(exe, mainDownloader) || !WriteWholeFile(dir + "\\uninst.exe", uninstaller)) {
    record.Line("error", "cannot write into " + dir + ": " + std::to_string(::GetLastError()));
    return false;
  }
  record.Line("installed", exe);
  record.Line("version", versionText);
  return true;
}

bool Register(const std::string& product, const std::string& location, const standin::Record& record) {
  HKEY key = nullptr;
  std::string subKey = std::string(kUninstallKey) + product;
  const REGSAM access = KEY_SET_VALUE | KEY_WOW64_32KEY;
  LONG status = ansi ? ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                     : ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, standin::Widened(subKey).c_str(), 0, nullptr, 0, access,
                                         nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    if (ansi) {
      status = ::RegSetValueExA(key, "InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                                static_cast<DWORD>(location.size() + 1));
    } else {
      const std::wstring wide = standin::Widened(location);
      status = ::RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                                static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    record.Line("error", "cannot register: " + std::to_string(status));
    return false;
  }
  record.Line("registered", location);
  return true;
}

int Run(const standin::Record& record) {
  if (standin::ArgumentsOf(::GetCommandLineA()) != "/S") return kNotSilent;

  std::string options = standin::EnvironmentText("PDROP_STANDIN_INSTALLER");
  record.Line("options", options);
  ansi = standin::NumberOption(options, "ansi", 0) != 0;
  std::string product = standin::Option(options, "product", "澜川下载器");
  std::string dir = standin::Option(options, "dir", LocalAppData() + "\\澜川网络\\" + product);
  if (standin::NumberOption(options, "install", 1) && !Install(dir, options, record))
    return kFailed;
  if (standin::NumberOption(options, "register", 0) &&
      !Register(product, standin::Option(options, "location", dir), record))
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
