// Upkeep of an installed copy: removing it silently and refreshing its software list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "install/staging/staging_folder_win.h"

namespace install {

// Runs "uninst.exe" from `dir` (the copy's folder, ending in "\") hidden with " /S" and
// waits for it at most a minute, when it is the publisher's signed program; it works in
// a staging folder only administrators can write, made into `workFolder`. Keep that
// folder until the program ends: an uninstaller may copy itself there and start the
// copy, which goes on after the original has ended. Its outcome is not needed:
// installing follows anyway.
void RunUninstaller(const std::wstring& dir, std::unique_ptr<install::StagingFolder>& workFolder);

// Downloads the software list into the folder of the copy installed under the first
// product name, in up to five attempts within a minute, logging each outcome to the run
// log; the file is written with the desktop user's rights.
void RefreshSoftwareList();

namespace for_tests {

struct RefreshSettings {
  std::string url;         // where the software list is fetched from
  uint32_t pauseMs = 500;  // after each failed attempt
};

// RefreshSoftwareList with its address and pause given; for tests.
void RefreshSoftwareListWith(const RefreshSettings& settings);

}  // namespace for_tests

}  // namespace install
