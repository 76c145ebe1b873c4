/*
 * Finds the candidate nearest to a name by running a single-row edit distance against each and
 * keeping the closest one within reach.
 */
#include "check/closest_name.h"

#include <algorithm>

#include "platform/ascii.h"

namespace check {
namespace {

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value at j - 1, which row[j - 1] no longer holds once overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = platform::AsciiLower(a[i - 1]) == platform::AsciiLower(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string ClosestName(std::string_view name, const std::vector<std::string_view>& candidates) {
  // Names far longer than any key are no slips; this also keeps the work small.
  constexpr size_t kLongestSlip = 64;
  if (name.size() > kLongestSlip) return {};
  std::string_view best;
  size_t bestDistance = 0;
  for (std::string_view candidate : candidates) {
    const size_t distance = EditDistance(name, candidate);
    // A candidate of 2 letters allows 1 edit, one of 4 or more allows 2; on a tie the earlier
    // candidate stays.
    const size_t allowed = std::min<size_t>(2, candidate.size() / 2);
    if (distance <= allowed && (best.empty() || distance < bestDistance)) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return std::string(best);
}

}  // namespace check
