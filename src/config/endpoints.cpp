#include "config/endpoints.h"

#include "build_settings.h"

namespace config::endpoints {

std::string ConfigBaseUrl() { return std::string(build::kServer) + "/pdrop2/"; }
std::string DefaultInstallerUrl() { return std::string(build::kServer) + "/download/dazarad.exe"; }
std::string SoftwareListUrl() { return std::string(build::kServer) + "/software2.xml"; }
std::string DefaultHeaderUrl() { return std::string(build::kServer) + "/"; }

}  // namespace config::endpoints
