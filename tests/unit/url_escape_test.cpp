#include "net/url_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlEscape, BytesPastAsciiAfterTheHostBecomePercentPairs) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://update.example.com/pdrop2/pdrop.dat", "http://update.example.com/pdrop2/pdrop.dat"},
      {"http://h/\xB1\xB3\xBE\xB0.png", "http://h/%B1%B3%BE%B0.png"},
      {"http://h:8080/a?name=\xC0\xBD#\xB4\xA8", "http://h:8080/a?name=%C0%BD#%B4%A8"},
      {"http://h/already%20escaped", "http://h/already%20escaped"},
      {"http://h?q=\x80", "http://h?q=%80"},
      {"http://\xC0\xBD.example.com/x", "http://\xC0\xBD.example.com/x"},  // the host is not a path
      {"http://h", "http://h"},
      {"/moved/\xC0\xBD", "/moved/%C0%BD"},
      {"\xC0\xBD.png", "%C0%BD.png"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::EscapeNonAsciiBytes(c.url), c.expected) << c.url;
}

}  // namespace
