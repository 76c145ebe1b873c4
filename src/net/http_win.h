// HTTP GET over the system's internet stack (WinInet).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/http_engine.h"

namespace net {

// Fetches `url` and appends the body to `sink`, whatever the status. Returns the HTTP
// status code, or 0 when no HTTP response was obtained.
int32_t HttpGet(const std::string& url, std::string& sink, const std::string& agent = std::string(),
                std::vector<std::string>* headerLines = nullptr, ProgressCallback callback = nullptr);

// Fetches `url` into the file `path`. The file is replaced only by a complete body with
// status 200; any other outcome leaves an existing file as it was.
int32_t HttpDownload(const std::string& url, const std::string& path,
                     const std::string& agent = std::string(),
                     std::vector<std::string>* headerLines = nullptr,
                     ProgressCallback callback = nullptr);

}  // namespace net
