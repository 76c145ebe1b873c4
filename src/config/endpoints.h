// Every address the program builds in. All of them name the publisher's one web
// server, which is a build setting; only the paths are fixed here.
#pragma once

#include <string>
#include <string_view>

namespace config::endpoints {

std::string ConfigBaseUrl();        // base of the configuration files, ends in "/"
std::string DefaultInstallerUrl();  // the main downloader's installer
std::string SoftwareListUrl();      // the software list stored beside the main downloader
std::string DefaultHeaderUrl();     // the publisher's home page, opened from the header

// The same addresses for another build's server (the check stands in for one).
std::string ConfigBaseUrlOf(std::string_view server);
std::string DefaultInstallerUrlOf(std::string_view server);
std::string DefaultHeaderUrlOf(std::string_view server);

}  // namespace config::endpoints
