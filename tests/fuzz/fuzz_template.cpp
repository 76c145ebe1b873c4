// Any template with any arguments: no crash, no read of an argument that was not
// given, and never more than the output limit.
//
// Input: a first byte that picks the arguments (bit i set: argument i is a text),
// a second byte with their count (0 to 7), then the template.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "config/template_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned kinds = data[0];
  const size_t count = data[1] % 8;
  const std::string tmpl(reinterpret_cast<const char*>(data) + 2, size - 2);

  // Exactly `count` arguments in their own allocation, so that ASan catches a read
  // past them.
  const std::string texts[] = {"", "12.5 KB", std::string(1500, 't'), std::string("a\0b", 3)};
  config::TemplateArg* args =
      static_cast<config::TemplateArg*>(std::malloc(sizeof(config::TemplateArg) * (count ? count : 1)));
  for (size_t i = 0; i < count; ++i) {
    if (kinds & (1u << i)) {
      new (&args[i]) config::TemplateArg(texts[(kinds + i) % 4]);
    } else {
      new (&args[i]) config::TemplateArg(static_cast<int32_t>(INT32_MIN + static_cast<int32_t>(i * 977 + kinds)));
    }
  }
  const std::string out = config::FormatTemplate(tmpl, args, count);
  // Each conversion is listed as written, in order, within the template.
  size_t after = 0;
  for (const config::TemplateConversion& conversion : config::TemplateConversions(tmpl)) {
    if (conversion.offset < after || tmpl.compare(conversion.offset, conversion.text.size(), conversion.text) != 0 ||
        conversion.text.empty() || conversion.text.front() != '%') {
      std::abort();
    }
    after = conversion.offset + conversion.text.size();
  }
  std::free(args);
  if (out.size() > config::kMaxTemplateOutput) std::abort();
  // Without a "%" the template is copied up to its first NUL.
  if (tmpl.find('%') == std::string::npos &&
      out != tmpl.substr(0, tmpl.find('\0')).substr(0, config::kMaxTemplateOutput)) {
    std::abort();
  }
  return 0;
}
