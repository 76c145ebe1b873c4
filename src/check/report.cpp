/*
 * Lays the finished check out as plain text. FormatReport joins the sections in a fixed order, and
 * most sections first collect their rows in a Table, because a column's width is known only once
 * all rows are in. Values, addresses, summaries and messages go through ConsoleText before they
 * enter a row, while the folder's name in the heading does not.
 */
#include "check/report.h"

#include <algorithm>

#include "check/console_text.h"

namespace check {
namespace {

// At least two blanks follow, even after the widest cell: "ab" in a column of 5 gets 3 + 2. The
// width counts bytes, not characters.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + "  " : text + std::string(width - text.size() + 2, ' ');
}

// Rows of columns, each column as wide as its widest cell; the last column is not padded.
class Table {
 public:
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

  std::string Text(const std::string& indent) const {
    // Rows may differ in length, so the list of widths grows with the longest row.
    std::vector<size_t> widths;
    for (const auto& row : rows_) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (widths.size() <= i) widths.push_back(0);
        widths[i] = std::max(widths[i], row[i].size());
      }
    }
    std::string text;
    for (const auto& row : rows_) {
      std::string line = indent;
      // A row's last cell is left as it is but has still counted towards its column: the lone
      // [forceupdate] widens the first column to at least 13.
      for (size_t i = 0; i < row.size(); ++i) line += i + 1 < row.size() ? Padded(row[i], widths[i]) : row[i];
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\n";
    }
    return text;
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

std::string Plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string Heading(const ReportInput& input) {
  const Site& site = input.site;
  std::string text = "pdrop2-check: game " + std::to_string(input.gameNumber) + ", ";
  if (!site.IsFolder()) return text + "files at " + site.Base() + "\n";
  // The folder's name is the system's own text, not the files' GBK.
  return text + "files in the folder " + site.Base() + ", to be served at " + site.ServedAt() +
         " (pictures below that address are read from the folder)\n";
}

std::string FilesSection(const ReportInput& input) {
  Table table;
  for (const FileState& file : input.fileStates) table.Add({file.name, ConsoleText(file.state)});
  return "\nfiles\n" + table.Text("  ");
}

std::string EffectiveSection(const EffectiveConfiguration& effective) {
  // One table for both sections, so that their columns line up; the section names are rows of one
  // cell.
  Table table;
  table.Add({"[forceupdate]"});
  for (const EffectiveEntry& entry : effective.forceUpdate) {
    table.Add({ConsoleText(entry.key), OriginText(entry.origin), ConsoleText(entry.value)});
  }
  table.Add({"[ui]"});
  for (const EffectiveEntry& entry : effective.ui) {
    table.Add({entry.key, OriginText(entry.origin), ConsoleText(entry.value)});
  }
  return "\neffective configuration (the game's file over the general file over the built-in values)\n" +
         table.Text("  ");
}

std::string PicturesSection(const ReportInput& input) {
  Table table;
  for (const PictureOutcome& picture : input.pictures.pictures) {
    table.Add({picture.key, OriginText(picture.origin), ConsoleText(picture.summary)});
  }
  const LayoutResults& layout = input.layout;
  const std::string size = std::to_string(layout.window.width) + " x " + std::to_string(layout.window.height);
  return "\npictures\n" + table.Text("  ") + "\nwindow\n  " +
         (layout.layout.frameless ? size + " without a frame: the background picture's size\n"
                                  : size + " inside a frame: no background picture is shown\n");
}

std::string InstallersSection(const ReportInput& input) {
  if (!input.installersChecked) {
    // Said outright, so that a missing installer section is not taken for a passed check.
    return "\ninstaller\n  not checked: the files are read from a folder; check the served site for it\n";
  }
  Table table;
  for (const InstallerOutcome& installer : input.installers.installers) {
    table.Add({installer.which, OriginText(installer.origin), ConsoleText(installer.address)});
    // Two empty cells put the summary under the address instead of in the first column.
    table.Add({"", "", ConsoleText(installer.summary)});
  }
  return "\ninstaller\n" + table.Text("  ");
}

std::string FindingsSection(const Findings& findings) {
  Table table;
  for (const Finding& f : findings) {
    // A finding tied to no file gets a dash, which keeps the later columns in place.
    const std::string where = f.file.empty() ? "-" : OriginText(Origin{f.file, f.line});
    const std::string what = f.key.empty() ? f.message : f.key + ": " + f.message;
    table.Add({f.severity == Severity::kError ? "error" : "warning", where, f.kind, ConsoleText(what)});
  }
  return "\nfindings\n" + (findings.empty() ? std::string("  none\n") : table.Text("  "));
}

std::string UnknownsSection(const std::vector<std::string>& unknowns) {
  // Leaves out the heading too, whereas FindingsSection prints "none" when it is empty.
  if (unknowns.empty()) return {};
  std::string text = "\nwhat the check cannot know\n";
  for (const std::string& line : unknowns) text += "  " + line + "\n";
  return text;
}

}  // namespace

std::string OriginText(const Origin& origin) {
  if (origin.IsBuiltIn()) return "built-in";
  // A line of 0 stands for the whole file, so only its name is given.
  return origin.line > 0 ? origin.file + ":" + std::to_string(origin.line) : origin.file;
}

std::string FormatReport(const ReportInput& input) {
  const size_t errors = std::count_if(input.findings.begin(), input.findings.end(),
                                      [](const Finding& f) { return f.severity == Severity::kError; });
  // Whatever is not an error counts as a warning.
  const size_t warnings = input.findings.size() - errors;
  // The signatures arrive as ready text with their own heading and may be empty, as may the
  // unknowns. The findings come last, next to their count.
  return Heading(input) + FilesSection(input) + input.signatures + EffectiveSection(input.effective) +
         PicturesSection(input) + InstallersSection(input) + UnknownsSection(input.unknowns) +
         FindingsSection(input.findings) + "\n" + Plural(errors, "error") + ", " + Plural(warnings, "warning") + "\n";
}

}  // namespace check
