// Who may sign the programs the elevated process starts: the publisher's name and,
// when the build pins them (the setting PDROP_PUBLISHER_PINS), the keys one of which
// must be in the signer's chain. A name alone is as good as any authority that issues
// it; a pinned key is the publisher's, or the authority's the publisher chose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"

namespace install {

// The build's pins, as the setting gives them; each program links its own definition.
extern const char kBuildPublisherPins[];

inline constexpr size_t kMaxPublisherPins = 4;
inline constexpr size_t kPinBytes = 32;  // SHA-256 of a DER SubjectPublicKeyInfo

struct Publisher {
  std::string name;               // the signer's subject common name, code page 936
  std::vector<std::string> pins;  // kPinBytes each; none: the name alone decides
  bool pinsUsable = true;         // false: the setting is broken and nobody passes
};

// The setting: up to kMaxPublisherPins hashes of 64 hex digits (either case), separated
// by ";". Empty text gives none; false with a reason when the text is not that.
[[nodiscard]] bool ParsePublisherPins(std::string_view setting, std::vector<std::string>& pins, std::string& problem);

// The publisher of a name and a pins setting. A setting that cannot be read leaves the
// pins unusable, so a broken build refuses every signer rather than taking any name.
Publisher ReadPublisher(const char* name, const char* pinsSetting);

// This build's publisher: the setting PDROP_PUBLISHER and the program's own pins.
inline Publisher BuildPublisher() { return ReadPublisher(build::kPublisher, kBuildPublisherPins); }

// Why a signer whose chain (signer first, root last) has these key hashes is not the
// publisher's; empty when it is. The chain must already be trusted by the machine.
[[nodiscard]] std::string PinProblem(const Publisher& publisher, const std::vector<std::string>& chainKeyHashes);

}  // namespace install
