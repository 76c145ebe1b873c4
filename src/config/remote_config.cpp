#include "config/remote_config.h"

#include "build_settings.h"
#include "config/endpoints.h"
#include "platform/number_digits.h"

namespace config {

std::string ConfigBaseFor(const std::vector<std::string>& arguments) {
  return ConfigBaseFor(arguments, endpoints::ConfigBaseUrl());
}

std::string ConfigBaseFor(const std::vector<std::string>& arguments, const std::string& builtIn) {
  if (!arguments.empty() && arguments[0].compare(0, 7, "http://") == 0) return arguments[0];
  return builtIn;
}

std::string GeneralConfigName() { return "pdrop.dat"; }

std::string GameConfigName(int32_t gameNumber, std::string_view suffix) {
  return "games/" + platform::SignedDecimalText(gameNumber) + std::string(suffix) + ".dat";
}

std::string ConfigFileUrl(const std::string& base, std::string_view name) { return base + std::string(name); }

}  // namespace config
