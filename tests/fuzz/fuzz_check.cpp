// Any pair of configuration files through the whole configuration check: no crash, every
// finding on a line its file has, and the exit code true to the findings.
//
// Input: the general file, then the byte 0x00 0x01 (or the end), then the game's file.
// Pictures answer with a few fixed bodies chosen by the address's last byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/check_run.h"
#include "config/ini_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr char kBase[] = "http://fuzz.example/pdrop2/";

int LineCount(std::string_view bytes) {
  int lines = 0;
  config::IniFile::ForEachLine(bytes.substr(0, config::IniFile::kMaxFileBytes),
                               [&](const config::IniFile::Line& line) { lines = line.number; });
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(std::string_view("\0\1", 2));
  const std::string general(input.substr(0, split));
  const std::string game(split == input.npos ? std::string_view() : input.substr(split + 2));

  const check::Fetcher server = [&](const std::string& address) -> check::FetchResult {
    if (address == std::string(kBase) + "pdrop.dat") return {200, general, ""};
    if (address == std::string(kBase) + "games/18.dat") return {200, game, ""};
    switch (address.empty() ? 0 : address.back() % 4) {
      case 0:
        return {404, "", ""};
      case 1:
        return {0, "", "refused"};
      case 2:
        return {200, "\x89PNG\r\n\x1a\n", ""};
      default:
        return {200, general.substr(0, 64), ""};
    }
  };
  const check::CheckRun run = check::RunCheck(check::Site::Address(kBase), 18, server);
  Require(run.exitCode != check::kUnreadable && !run.report.empty());

  const int generalLines = LineCount(general);
  const int gameLines = LineCount(game);
  bool errors = false;
  for (const check::Finding& finding : run.findings) {
    errors = errors || finding.severity == check::Severity::kError;
    if (finding.file == "pdrop.dat") Require(finding.line >= 0 && finding.line <= generalLines);
    if (finding.file == "games/18.dat") Require(finding.line >= 0 && finding.line <= gameLines);
    Require(!finding.message.empty());
  }
  Require(run.exitCode == (errors ? check::kErrorsFound : check::kClean));
  return 0;
}
