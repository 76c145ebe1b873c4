#include "check/site.h"

#include <utility>

#include "check/local_file.h"
#include "config/remote_config.h"
#include "platform/ascii.h"

namespace check {
namespace {

std::string WithSlash(std::string text) {
  if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '/';
  return text;
}

std::optional<std::string> Unescape(std::string_view path) {
  std::string plain;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      plain += path[i];
      continue;
    }
    if (i + 2 >= path.size() || platform::AsciiHexValue(path[i + 1]) < 0 || platform::AsciiHexValue(path[i + 2]) < 0)
      return std::nullopt;
    plain += static_cast<char>(platform::AsciiHexValue(path[i + 1]) * 16 + platform::AsciiHexValue(path[i + 2]));
    i += 2;
  }
  return plain;
}

// Every segment names something inside the folder: none is empty, "." or "..", and no
// byte could make the name mean more than a file name does.
bool StaysInside(std::string_view path) {
  size_t start = 0;
  // The bound includes the end of the path, so "a/" yields a last empty segment and is refused, as
  // is an empty path.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == path.npos ? path.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == path.npos) break;
    start = slash + 1;
  }
  for (char c : path) {
    if (c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

}  // namespace

Site::Site(bool isFolder, std::string base, std::string servedAt)
    : isFolder_(isFolder), base_(WithSlash(std::move(base))), servedAt_(WithSlash(std::move(servedAt))) {}

Site Site::Folder(std::string folder, std::string servedAt) {
  return Site(true, std::move(folder), std::move(servedAt));
}

Site Site::Address(std::string base) {
  // `base` is copied here because it is moved on the next line; servedAt_ keeps its added slash
  // while base_ loses it.
  Site site(false, base, base);
  site.base_ = std::move(base);  // as the program takes its base: the names go right after it
  return site;
}

FetchResult Site::FetchConfig(const std::string& name, const Fetcher& http) const {
  if (isFolder_) return ReadLocalFile(base_ + name);
  FetchResult answer = http(config::ConfigFileUrl(base_, name));
  // The program loads only a configuration file that arrived whole.
  if (answer.cutShort) answer = FetchResult{0, "", answer.failure, answer.elapsedMs};
  return answer;
}

FetchResult Site::FetchPicture(const std::string& address, const Fetcher& http) const {
  if (isFolder_) {
    // A file missing from the folder gives the local read's result; HTTP is not tried for it.
    if (std::optional<std::string> path = FolderPathOf(servedAt_, address)) return ReadLocalFile(base_ + *path);
  }
  return http(address);
}

std::optional<std::string> FolderPathOf(std::string_view servedAt, std::string_view address) {
  if (servedAt.empty() || address.substr(0, servedAt.size()) != servedAt) return std::nullopt;
  std::string_view rest = address.substr(servedAt.size());
  // Cut before unescaping, so an escaped "%3F" stays part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::optional<std::string> path = Unescape(rest);
  // Checked after unescaping, since "%2e%2e/x" turns into "../x" only then.
  if (!path || !StaysInside(*path)) return std::nullopt;
  return path;
}

}  // namespace check
