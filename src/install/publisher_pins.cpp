#include "install/publisher_pins.h"

#include <algorithm>

#include "config/ascii_case.h"

namespace install {

bool ParsePublisherPins(std::string_view setting, std::vector<std::string>& pins, std::string& problem) {
  pins.clear();
  if (setting.empty()) return true;
  for (size_t number = 1;; ++number) {
    const size_t end = setting.find(';');
    const std::string_view text = setting.substr(0, end);
    std::string pin;
    for (size_t i = 0; i + 1 < text.size() && text.size() == 2 * kPinBytes; i += 2) {
      const int high = AsciiHexValue(text[i]), low = AsciiHexValue(text[i + 1]);
      if (high < 0 || low < 0) break;
      pin.push_back(static_cast<char>(high << 4 | low));
    }
    if (pin.size() != kPinBytes) {
      problem = "pin " + std::to_string(number) + " is not 64 hexadecimal digits";
      return false;
    }
    if (pins.size() == kMaxPublisherPins) {
      problem = "more than " + std::to_string(kMaxPublisherPins) + " pins";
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
  if (!publisher.pinsUsable) return "the build's publisher pins are not usable";
  if (publisher.pins.empty()) return {};
  // One match anywhere in the chain is enough; an empty chain matches nothing and is refused.
  for (const std::string& key : chainKeyHashes) {
    if (std::find(publisher.pins.begin(), publisher.pins.end(), key) != publisher.pins.end()) return {};
  }
  return "no key in the signer's chain is pinned";
}

}  // namespace install
