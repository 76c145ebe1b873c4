// What is wrong with one value, by what its key does in the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "config/configuration.h"

namespace check {

struct ValueFault {
  Severity severity;
  const char* kind;
  std::string message;
};

using ValueFaults = std::vector<ValueFault>;

// `value` as the program reads it for the [ui] key.
ValueFaults CheckUiValue(const config::UiKey& key, const std::string& value);

// A [forceupdate] entry: its name, and the value the program reads for it.
ValueFaults CheckForceUpdateEntry(std::string_view name, const std::string& value);

// Whether the program fetches or opens `address`: http:// or https://, any letter case.
[[nodiscard]] bool IsWebAddress(std::string_view address);

}  // namespace check
