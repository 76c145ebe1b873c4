#include "config/endpoints.h"

#include <gtest/gtest.h>

#include "build_settings.h"

TEST(Endpoints, AllDeriveFromTheServerWithFixedPaths) {
  const std::string server = build::kServer;
  EXPECT_EQ(config::endpoints::ConfigBaseUrl(), server + "/pdrop2/");
  EXPECT_EQ(config::endpoints::DefaultInstallerUrl(), server + "/download/dazarad.exe");
  EXPECT_EQ(config::endpoints::SoftwareListUrl(), server + "/software2.xml");
  EXPECT_EQ(config::endpoints::DefaultHeaderUrl(), server + "/");
  EXPECT_EQ(server.rfind("http://", 0), 0u) << "built-in addresses are plain HTTP";
}
