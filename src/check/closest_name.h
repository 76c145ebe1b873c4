// Suggestions for misspelt names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace check {

// The candidate nearest to `name` by edits of single characters, ASCII letter case
// aside, when it is near enough to be a slip: at most 2 edits, and at most half the
// candidate's length. Empty when none is.
std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates);

}  // namespace check
