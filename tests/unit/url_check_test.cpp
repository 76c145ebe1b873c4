#include "install/browser/url_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
  const char* name;
  // A std::string, because a plain literal would end at the zero byte of the "nul inside" case.
  // Its length of 21 is 19 characters up to the slash, the zero byte and the x.
  std::string url;
  std::string expected;  // empty: not opened
};

const UrlCase kCases[] = {
    {"plain http", "http://example.com/a?b=1", "http://example.com/a?b=1"},
    {"https", "https://example.com/", "https://example.com/"},
    {"scheme in any case", "HtTpS://example.com/", "HtTpS://example.com/"},
    {"blanks encoded", "http://example.com/a b  c", "http://example.com/a%20b%20%20c"},
    {"gbk bytes kept", "http://example.com/\xC0\xBD", "http://example.com/\xC0\xBD"},
    {"empty", "", ""},
    {"no scheme", "example.com", ""},
    {"scheme alone is too short", "http:/", ""},
    {"file scheme", "file:///c:/windows/system32/calc.exe", ""},
    {"javascript scheme", "javascript:alert(1)", ""},
    {"leading blank", " http://example.com/", ""},
    {"double quote", "http://example.com/\" -nohome", ""},
    {"tab", "http://example.com/\tx", ""},
    {"newline", "http://example.com/\nx", ""},
    {"delete char", "http://example.com/\x7F", ""},
    {"nul inside", std::string("http://example.com/\0x", 21), ""},
};

TEST(BrowserSafeUrl, TableOfAddresses) {
  for (const UrlCase& c : kCases) EXPECT_EQ(install::BrowserSafeUrl(c.url), c.expected) << c.name;
}

}  // namespace
