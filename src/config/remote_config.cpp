#include "config/remote_config.h"

#include "build_settings.h"
#include "config/endpoints.h"

std::string ConfigBaseFor(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && arguments[0].compare(0, 7, "http://") == 0) return arguments[0];
  return endpoints::ConfigBaseUrl();
}

std::string GeneralConfigUrl(const std::string& base) { return base + "pdrop.dat"; }

std::string GameConfigUrl(const std::string& base) {
  return base + "games/" + std::to_string(build::kGameNumber) + build::kGameSuffix + ".dat";
}
