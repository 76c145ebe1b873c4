// The program's own resources, read from the built exe beside the test binary.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Maps the built program as data, without running it, and looks for expected text and numbers in
// its embedded configuration, manifest and version block. The fixture finds the exe through
// ProgramPath and holds it loaded for one test, while ResourceText copies a resource's bytes out
// for searching.
std::string ProgramPath() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string self(path, length);
  // Keeps everything up to the last backslash: "C:\out\tests.exe" gives "C:\out\pdrop2.exe".
  return self.substr(0, self.find_last_of('\\') + 1) + "pdrop2.exe";
}

// Copies by the resource's size, not up to a null, so binary resources come back whole. A missing
// resource gives an empty string.
std::string ResourceText(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = ::FindResourceA(module, name, type);
  if (!found) return std::string();
  const void* data = ::LockResource(::LoadResource(module, found));
  return data ? std::string(static_cast<const char*>(data), ::SizeofResource(module, found)) : std::string();
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // As a data file the exe runs no code and needs no administrator rights, though its manifest
    // asks for them.
    module_ = ::LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << ProgramPath();
  }
  void TearDown() override { ::FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, SampleConfigurationIsEmbeddedAsGbkText) {
  const std::string config = ResourceText(module_, "CONFIG", MAKEINTRESOURCEA(10));  // RT_RCDATA
  ASSERT_FALSE(config.empty());
  // The literal is GBK in this build, as the resource must be.
  EXPECT_NE(config.find("caption=澜川下载器 2010"), std::string::npos);
  EXPECT_NE(config.find("progress=下载速度: %s/s, 剩余时间 %d 秒"), std::string::npos);
  EXPECT_NE(config.find("latest=1.6.5.2288"), std::string::npos);
}

TEST_F(ProgramResources, ManifestAsksForAdministratorAndCommonControls6) {
  const std::string manifest = ResourceText(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  // This is a plain text search, so the attribute must be spelled exactly so, with double quotes
  // and no spaces.
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("supportedOS"), std::string::npos);
}

TEST_F(ProgramResources, CarriesAVersion) {
  const std::string version = ResourceText(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));  // RT_VERSION
  ASSERT_GT(version.size(), 60u);
  const auto* fixed =
      reinterpret_cast<const VS_FIXEDFILEINFO*>(version.data() + version.find(std::string("\xBD\x04\xEF\xFE", 4)));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 2u);
}

// Windows shows the icon at 16 x 16 in lists and at 32 x 32 in Explorer's larger views:
// both are in the group, so neither is scaled from the other.
TEST_F(ProgramResources, CarriesAnIconAtListAndExplorerSizes) {
  const std::string group = ResourceText(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), 6u);
  const auto count = static_cast<size_t>(static_cast<unsigned char>(group[4]));
  ASSERT_EQ(group.size(), 6 + 14 * count);
  std::vector<int> widths;
  for (size_t i = 0; i < count; ++i) {
    const int width = static_cast<unsigned char>(group[6 + 14 * i]);
    widths.push_back(width);
    const WORD id =
        static_cast<unsigned char>(group[6 + 14 * i + 12]) | static_cast<unsigned char>(group[6 + 14 * i + 13]) << 8;
    EXPECT_FALSE(ResourceText(module_, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3)).empty()) << width;  // RT_ICON
  }
  EXPECT_NE(std::find(widths.begin(), widths.end(), 16), widths.end());
  EXPECT_NE(std::find(widths.begin(), widths.end(), 32), widths.end());
  EXPECT_NE(::LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0), nullptr);
}

}  // namespace
