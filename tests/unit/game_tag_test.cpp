#include "app/game_tag.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Type() {
  return std::string(std::begin(app::game_tag::kAttributeType), std::end(app::game_tag::kAttributeType));
}

// The attribute as the kit writes it: SEQUENCE { type, SET { PrintableString digits } }.
std::string Attribute(const std::string& digits) {
  const std::string value = std::string("\x31") + char(digits.size() + 2) + "\x13" + char(digits.size()) + digits;
  const std::string body = Type() + value;
  return std::string("\x30") + char(body.size()) + body;
}

int32_t Find(const std::string& table) {
  return app::game_tag::FindIn(reinterpret_cast<const uint8_t*>(table.data()), table.size());
}

TEST(GameTag, ReadsTheGameOfTheOneTagInTheTable) {
  const std::string around(300, '\x30');
  EXPECT_EQ(Find(around + Attribute("43") + around), 43);
  EXPECT_EQ(Find(Attribute("7")), 7);
  EXPECT_EQ(Find(Attribute("999999999")), 999999999);
}

TEST(GameTag, AnythingButOneWellFormedNumberIsNoTag) {
  const std::string type = Type();
  const struct {
    const char* what;
    std::string table;
  } cases[] = {
      {"no table", ""},
      {"no attribute", std::string(64, '\0')},
      {"empty number", Attribute("")},
      {"ten digits", Attribute("1234567890")},
      {"leading zero", Attribute("042")},
      {"zero", Attribute("0")},
      {"sign", Attribute("+42")},
      {"blank", Attribute("42 ")},
      {"letters", Attribute("4a")},
      {"two tags", Attribute("42") + Attribute("43")},
      {"cut after the type", type},
      {"cut in the digits", Attribute("4242").substr(0, Attribute("4242").size() - 2)},
      {"not a set", type + "\x30\x04\x13\x02"
                           "42"},
      {"not a printable string", type + "\x31\x04\x0c\x02"
                                        "42"},
      {"set length disagrees", type + "\x31\x05\x13\x02"
                                      "42"},
      {"long-form length", type + "\x31\x81\x04\x13\x02"
                                  "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.table), 0) << c.what;
}

}  // namespace
