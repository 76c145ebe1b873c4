/*
 * Turns the pins setting into raw key hashes and accepts a signer's chain when one of its keys
 * equals one of them. A setting that fails to parse is carried as pinsUsable, which PinProblem
 * reads before the list.
 */
#include "install/trust/publisher_pins.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/number_digits.h"

namespace install {

bool ParsePublisherPins(std::string_view setting, std::vector<std::string>& pins, std::string& problem) {
  pins.clear();
  if (setting.empty()) return true;
  for (size_t number = 1;; ++number) {
    const size_t end = setting.find(';');
    const std::string_view text = setting.substr(0, end);
    // A trailing ";" leaves an empty last piece, so one good pin followed by ";" fails as pin 2.
    std::string pin = text.size() == 2 * kPinBytes ? platform::BytesFromHex(text) : std::string();
    if (pin.size() != kPinBytes) {
      problem = "pin " + platform::DecimalText(number) + " is not 64 hexadecimal digits";
      return false;
    }
    if (pins.size() == kMaxPublisherPins) {
      problem = "more than " + platform::DecimalText(kMaxPublisherPins) + " pins";
      return false;
    }
    pins.push_back(std::move(pin));
    if (end == std::string_view::npos) return true;
    setting.remove_prefix(end + 1);
  }
}

Publisher ReadPublisher(const char* name, const char* pinsSetting) {
  Publisher publisher;
  publisher.name = name ? name : "";
  std::string problem;
  publisher.pinsUsable = ParsePublisherPins(pinsSetting ? pinsSetting : "", publisher.pins, problem);
  return publisher;
}

std::string PinProblem(const Publisher& publisher, const std::vector<std::string>& chainKeyHashes) {
  // Must come before the empty test: a setting whose first pin is bad leaves no pins, which would
  // otherwise let the name alone decide.
  if (!publisher.pinsUsable) return "the build's publisher pins are not usable";
  if (publisher.pins.empty()) return {};
  for (const std::string& key : chainKeyHashes) {
    if (std::find(publisher.pins.begin(), publisher.pins.end(), key) != publisher.pins.end()) return {};
  }
  return "no key in the signer's chain is pinned";
}

}  // namespace install
