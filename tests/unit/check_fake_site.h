// A small site for the configuration check, served by a fake: the two files and the
// pictures of tests/data, and the findings told as places a test can compare.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "check/check_run.h"
#include "check/fetch.h"
#include "check/finding.h"

namespace check::fake_site {

inline constexpr char kBase[] = "http://test.example/pdrop2/";
inline constexpr char kGeneral[] = "pdrop.dat";
inline constexpr char kGame[] = "games/18.dat";

inline std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(PDROP_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A web server holding the two files and the pictures of tests/data below kBase.
class FakeServer {
 public:
  FakeServer(std::optional<std::string> general, std::optional<std::string> game) {
    if (general) answers_[std::string(kBase) + kGeneral] = {200, *general, ""};
    if (game) answers_[std::string(kBase) + kGame] = {200, *game, ""};
    for (const char* picture : {"header_372x80.jpg", "truncated.png", "huge_60000.png", "rgba.png"}) {
      answers_[std::string(kBase) + picture] = {200, Fixture(picture), ""};
    }
  }

  void Answer(const std::string& name, FetchResult answer) { answers_[std::string(kBase) + name] = answer; }

  FetchResult operator()(const std::string& address) const {
    if (address == std::string(kBase) + "huge_file.png") return {200, std::string(kMaxFetchBytes, 'x'), ""};
    const auto found = answers_.find(address);
    return found == answers_.end() ? FetchResult{404, "", ""} : found->second;
  }

 private:
  std::map<std::string, FetchResult> answers_;
};

inline CheckRun CheckSite(const FakeServer& server) { return RunCheck(Site::Address(kBase), 18, server); }

using Where = std::tuple<Severity, std::string, std::string, int>;  // severity, kind, file, line

inline std::vector<Where> Places(const Findings& findings) {
  std::vector<Where> places;
  for (const Finding& f : findings) places.emplace_back(f.severity, f.kind, f.file, f.line);
  return places;
}

inline std::string Describe(const Findings& findings) {
  std::string text;
  for (const Finding& f : findings)
    text += f.file + ":" + std::to_string(f.line) + " " + f.kind + " " + f.message + "\n";
  return text;
}

// Without a background picture that holds it, the built-in text block passes the framed
// client area (BuiltInValuesOverflowTheFramedClientArea); tests of other things leave that aside.
inline Findings WithoutTextBlockOverflow(Findings findings) {
  findings.erase(std::remove_if(findings.begin(), findings.end(),
                                [](const Finding& f) {
                                  return f.kind == "layout" && f.message.find("the text block under the header") == 0 &&
                                         f.message.find("of the framed window") != std::string::npos;
                                }),
                 findings.end());
  return findings;
}

// Tests of what is fetched leave the window's layout aside.
inline Findings WithoutLayout(Findings findings) {
  findings.erase(std::remove_if(findings.begin(), findings.end(), [](const Finding& f) { return f.kind == "layout"; }),
                 findings.end());
  return findings;
}

inline constexpr Severity kError = Severity::kError;
inline constexpr Severity kWarning = Severity::kWarning;

}  // namespace check::fake_site
