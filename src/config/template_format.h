// Formatting of the server-supplied text templates ("progress", "description")
// with the conversions of the platform's wvsprintfA:
//   %[-][#][0][width][.precision][h|l|w]type   and "%%"
// types d i u x X s c (and the ANSI forms hs hS hc hC). There is no "*" width,
// no floating point and no %n. Output is cut at kMaxTemplateOutput bytes.
//
// The template is outside input, so a conversion never reads an argument it was
// not given:
//  - a conversion beyond the supplied arguments, a conversion whose kind does not
//    match its argument (%s given an integer, %d given a text), and the wide
//    forms (%S %C %ls %lc %ws %wc), which no caller supplies, are copied to the
//    output as written. A mismatched conversion still uses up its argument, so
//    the conversions after it keep their places;
//  - an unknown type character prints that character alone and uses no
//    argument (so "%n" prints "n" and writes nothing), as the platform does;
//  - a "%" at the very end of the template prints nothing.
// A well-formed template with matching arguments gives what wvsprintfA gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

inline constexpr size_t kMaxTemplateOutput = 1023;  // the platform's 1,024-byte buffer

// One argument: a text (read up to its first NUL byte, as a C string would be)
// or a signed 32-bit integer. A text is only viewed: it must outlive the call.
struct TemplateArg {
  enum class Kind { kText, kInteger };

  TemplateArg(const char* value) : kind(Kind::kText), text(value ? value : "") {}
  TemplateArg(std::string_view value) : kind(Kind::kText), text(value) {}
  TemplateArg(const std::string& value) : kind(Kind::kText), text(value) {}
  TemplateArg(int32_t value) : kind(Kind::kInteger), integer(value) {}

  Kind kind;
  std::string_view text;
  int32_t integer = 0;
};

// The template is read up to its first NUL byte.
std::string FormatTemplate(std::string_view tmpl, const TemplateArg* args, size_t count);
std::string FormatTemplate(std::string_view tmpl, std::initializer_list<TemplateArg> args);

// A "%" of a template other than "%%", as the formatter reads it.
struct TemplateConversion {
  size_t offset;          // of its "%"
  std::string_view text;  // as written, e.g. "%-5d"; an unknown one ends before its character
  bool readsArgument;     // false for an unknown type, which prints its padding and reads nothing
  // The argument it formats; nothing for the forms no caller supplies (wide texts and
  // characters, 64-bit and pointer-sized numbers), which still use up an argument.
  std::optional<TemplateArg::Kind> wants;
};

// The template's conversions in order, up to its first NUL byte: the n-th of those that
// read an argument takes argument n, whatever the output limit cuts.
std::vector<TemplateConversion> TemplateConversions(std::string_view tmpl);

}  // namespace config
