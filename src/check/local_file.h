// Reading a file of the folder being checked as if a web server handed it out.
#pragma once

#include <string>

#include "check/fetch.h"

namespace check {

// Status 200 with at most kMaxFetchBytes of the file, 404 when there is no such file,
// or 0 with the reason when it cannot be read.
FetchResult ReadLocalFile(const std::string& path);

}  // namespace check
