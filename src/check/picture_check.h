// The three skin pictures the window fetches, got and decoded as the program does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/effective_config.h"
#include "check/fetch.h"
#include "check/finding.h"
#include "ui/layout.h"

namespace check {

struct PictureOutcome {
  std::string key;      // headerImg, closeImg or backgroundImg
  std::string address;  // empty: none is named
  Origin origin;
  bool fetched = false;    // the answer was 200, as the program counts it
  std::string summary;     // for the report: "372 x 80 JPEG", "HTTP 404", ...
  uint64_t elapsedMs = 0;  // how long its transfer took
  bool givenUp = false;    // a transfer the program gives up as barely moving
};

struct PictureResults {
  std::vector<PictureOutcome> pictures;
  ui::SkinPictures skin;  // what the window is laid out with
  Findings findings;
};

// Fetches each named web address through `fetch` (the site maps addresses into a folder
// being checked). Not an http(s) address, or an extension without a decoder, was already
// told of for its line; such a picture is never shown, so the check does not fetch it.
PictureResults CheckPictures(const EffectiveConfiguration& effective,
                             const std::function<FetchResult(const std::string&)>& fetch);

}  // namespace check
