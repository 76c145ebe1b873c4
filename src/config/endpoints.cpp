#include "config/endpoints.h"

#include "build_settings.h"

namespace endpoints {

std::string ConfigBaseUrl() { return ConfigBaseUrlOf(build::kServer); }
std::string ConfigBaseUrlOf(std::string_view server) { return std::string(server) + "/pdrop2/"; }
std::string DefaultInstallerUrl() { return std::string(build::kServer) + "/download/dazarad.exe"; }
std::string SoftwareListUrl() { return std::string(build::kServer) + "/software2.xml"; }
std::string DefaultHeaderUrl() { return std::string(build::kServer) + "/"; }

}  // namespace endpoints
