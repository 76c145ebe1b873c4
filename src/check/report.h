// The check's output: the files read, the effective configuration with the origin of each
// value, the pictures and the window they make, then the findings and a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/config_file.h"
#include "check/effective_config.h"
#include "check/finding.h"
#include "check/installer_check.h"
#include "check/layout_check.h"
#include "check/picture_check.h"
#include "check/site.h"

namespace check {

// A configuration file as the check found it: "1234 bytes", "not found", ...
struct FileState {
  std::string name;
  std::string state;
};

struct ReportInput {
  const Site& site;
  int32_t gameNumber;
  const std::vector<FileState>& fileStates;     // both files, in load order
  const std::vector<const ConfigFile*>& files;  // those the program loads, in load order
  const EffectiveConfiguration& effective;
  const PictureResults& pictures;
  const LayoutResults& layout;
  const InstallerResults& installers;
  bool installersChecked;
  const Findings& findings;                  // in the order to show
  const std::string& signatures;             // the signatures section, empty when no keys were given
  const std::vector<std::string>& unknowns;  // what the check cannot know, one line each
};

std::string FormatReport(const ReportInput& input);

// "pdrop.dat:12", "games/18.dat" for a whole file, "built-in".
std::string OriginText(const Origin& origin);

}  // namespace check
