// Any certificate table as a game tag: no crash, and a game only where the table holds
// exactly one tag whose digits spell it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/game_tag.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t game = app::game_tag::FindIn(data, size);
  Require(game >= 0 && game <= 999999999);
  if (game == 0) return 0;
  const std::string table(reinterpret_cast<const char*>(data), size);
  const std::string type(std::begin(app::game_tag::kAttributeType), std::end(app::game_tag::kAttributeType));
  const size_t at = table.find(type);
  Require(at != std::string::npos && table.find(type, at + 1) == std::string::npos);
  const std::string digits = std::to_string(game);
  Require(table.compare(at + type.size() + 4, digits.size(), digits) == 0);
  return 0;
}
