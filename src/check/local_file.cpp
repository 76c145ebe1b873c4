/*
 * Reads a file with C stdio and maps the outcome onto web statuses, so that callers can judge it
 * as they judge a server's answer.
 */
#include "check/local_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace check {
namespace {

// Runs only for a file that did open, since unique_ptr calls no deleter on null.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FetchResult ReadLocalFile(const std::string& path) {
  FetchResult result;
  // Cleared so that a failed open is not judged by an error left from an earlier call.
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    if (errno == ENOENT || errno == ENOTDIR) {
      result.status = 404;
    } else {
      result.failure = std::strerror(errno);
    }
    return result;
  }
  char chunk[16384];
  size_t got;
  // The size is tested before reading, so a full body ends the loop. The last chunk is trimmed to
  // the room left: with room for 10 bytes, a chunk of 16384 adds 10.
  while (result.body.size() < kMaxFetchBytes && (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    result.body.append(chunk, std::min(got, kMaxFetchBytes - result.body.size()));
  }
  // fread gives 0 at the end and on an error alike; only ferror tells them apart. Some systems
  // open a folder and fail at the first read, which also ends here.
  if (std::ferror(file.get())) {
    result.body.clear();
    result.failure = "it cannot be read (a folder, or a read error)";
    return result;
  }
  result.status = 200;
  return result;
}

}  // namespace check
