// Where the publisher's files are: a folder laid out like the kit's pdrop2/ (before it is
// uploaded), or the base address they are served at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/fetch.h"

namespace check {

class Site {
 public:
  // The folder's files will be served at `servedAt`, so a picture address below it is
  // read from the folder.
  static Site Folder(std::string folder, std::string servedAt);
  static Site Address(std::string base);

  [[nodiscard]] bool IsFolder() const { return isFolder_; }
  // A folder's ends in "/"; an address is kept as given, as the program keeps its base.
  const std::string& Base() const { return base_; }
  const std::string& ServedAt() const { return servedAt_; }  // ends in "/"

  // `name` below the base, such as "games/18.dat".
  FetchResult FetchConfig(const std::string& name, const Fetcher& http) const;
  // A picture by its address: from the folder when it lies below it, else over HTTP.
  FetchResult FetchPicture(const std::string& address, const Fetcher& http) const;

 private:
  Site(bool isFolder, std::string base, std::string servedAt);

  bool isFolder_;
  std::string base_;
  std::string servedAt_;
};

// The file below a folder served at `servedAt` that `address` names: the address's path
// after `servedAt`, without query or fragment and with %XX escapes undone. Nothing when
// the address lies elsewhere or its path steps out of the folder.
[[nodiscard]] std::optional<std::string> FolderPathOf(std::string_view servedAt, std::string_view address);

}  // namespace check
