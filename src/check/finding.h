// What the check tells a publisher: one finding a fact about one place in the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace check {

enum class Severity { kError, kWarning };

struct Finding {
  Severity severity;
  std::string kind;     // a short stable name, e.g. "version"
  std::string file;     // as the program names it below the base: "pdrop.dat", "games/18.dat"
  int line;             // 0 when the finding is about the file as a whole
  std::string key;      // "[section] key", or empty
  std::string message;  // one sentence; may quote the file's GBK bytes
};

using Findings = std::vector<Finding>;

// Where a value came from: a line of a file, or the program's built-in value.
struct Origin {
  std::string file;  // empty: built in
  int line = 0;

  [[nodiscard]] bool IsBuiltIn() const { return file.empty(); }
};

// `text` in double quotes for a message, shortened after about 60 bytes without
// splitting a GBK character.
std::string Quoted(std::string_view text);

// "[section] key".
std::string KeyLabel(std::string_view section, std::string_view key);

}  // namespace check
