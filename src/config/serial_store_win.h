// The highest serial accepted so far for each signed configuration file, kept where only
// administrators can write: HKLM\Software\pdrop2\ConfigSerials (32-bit view), one
// REG_QWORD per file name. A copy with a lower serial is an old file played back.
#pragma once

#include <cstdint>
#include <string>

namespace config::signed_config {

// 0 when nothing was accepted before for `fileName` (or the value cannot be read).
uint64_t HighestAcceptedSerial(const std::string& fileName);

// Records `serial` for `fileName` unless a higher or equal one is recorded already.
void RecordAcceptedSerial(const std::string& fileName, uint64_t serial);

}  // namespace config::signed_config
