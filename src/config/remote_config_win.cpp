#include "config/remote_config_win.h"

#include "config/ini_file.h"
#include "config/remote_config.h"
#include "net/http_win.h"

namespace {

void LoadIfFetched(Configuration& config, const std::string& url, net::TimeBudget& budget) {
  std::string text;
  if (net::HttpGetWhole(url, text, {static_cast<int64_t>(IniFile::kMaxFileBytes), &budget}) == 200)
    config.LoadFromIniBytes(text);
}

}  // namespace

void LoadRemoteConfig(Configuration& config, const std::vector<std::string>& arguments, net::TimeBudget& budget) {
  const std::string base = ConfigBaseFor(arguments);
  LoadIfFetched(config, GeneralConfigUrl(base), budget);
  LoadIfFetched(config, GameConfigUrl(base), budget);
}
