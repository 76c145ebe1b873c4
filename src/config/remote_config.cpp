#include "config/remote_config.h"

#include "build_settings.h"
#include "config/endpoints.h"

std::string ConfigBaseFor(const std::vector<std::string>& arguments) {
  return ConfigBaseFor(arguments, endpoints::ConfigBaseUrl());
}

std::string ConfigBaseFor(const std::vector<std::string>& arguments, const std::string& builtIn) {
  if (!arguments.empty() && arguments[0].compare(0, 7, "http://") == 0) return arguments[0];
  return builtIn;
}

std::string GeneralConfigName() { return "pdrop.dat"; }

std::string GameConfigName(int32_t gameNumber, std::string_view suffix) {
  return "games/" + std::to_string(gameNumber) + std::string(suffix) + ".dat";
}

std::string GeneralConfigUrl(const std::string& base) { return base + GeneralConfigName(); }

std::string GameConfigUrl(const std::string& base) {
  return base + GameConfigName(build::kGameNumber, build::kGameSuffix);
}
