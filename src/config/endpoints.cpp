#include "config/endpoints.h"

#include "build_settings.h"

namespace config::endpoints {

namespace {

constexpr char kConfigBasePath[] = "/pdrop2/";
constexpr char kInstallerPath[] = "/download/dazarad.exe";
constexpr char kHeaderPath[] = "/";

}  // namespace

std::string ConfigBaseUrl() { return std::string(build::kServer) + kConfigBasePath; }
std::string DefaultInstallerUrl() { return std::string(build::kServer) + kInstallerPath; }
std::string SoftwareListUrl() { return std::string(build::kServer) + "/software2.xml"; }
std::string DefaultHeaderUrl() { return std::string(build::kServer) + kHeaderPath; }

std::string ConfigBaseUrlOf(std::string_view server) { return std::string(server) + kConfigBasePath; }
std::string DefaultInstallerUrlOf(std::string_view server) { return std::string(server) + kInstallerPath; }
std::string DefaultHeaderUrlOf(std::string_view server) { return std::string(server) + kHeaderPath; }

}  // namespace config::endpoints
