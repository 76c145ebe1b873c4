#include "config/remote_config_win.h"

#include <windows.h>

#include "config/remote_config.h"
#include "net/http_win.h"

namespace {

// A new empty file in the user's temporary folder; empty text when none can be made.
std::string MakeTempFile() {
  char folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return std::string();
  std::string base(folder, length);
  if (base.back() != '\\') base += '\\';
  char name[MAX_PATH];
  if (!::GetTempFileNameA(base.c_str(), "kvconfig", 0, name)) return std::string();
  return name;
}

void LoadIfFetched(Configuration& config, const std::string& url, const std::string& file) {
  if (net::HttpDownload(url, file) == 200) config.LoadFromIni(file.c_str());
}

}  // namespace

// Both files pass through one temporary file. Without one nothing is fetched: the
// configuration then keeps its initial values, as when the server cannot be reached.
void LoadRemoteConfig(Configuration& config, const std::vector<std::string>& arguments) {
  const std::string base = ConfigBaseFor(arguments);
  const std::string file = MakeTempFile();
  if (file.empty()) return;
  LoadIfFetched(config, GeneralConfigUrl(base), file);
  LoadIfFetched(config, GameConfigUrl(base), file);
  ::DeleteFileA(file.c_str());
}
