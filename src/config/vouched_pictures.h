// In a keyed build, the skin pictures are as much the publisher's word as the files that
// name them: a signed file vouches for each picture by the SHA-256 of its bytes, and the
// elevated process neither fetches a picture nobody vouched for nor decodes one whose
// bytes differ from what was vouched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/signed_config.h"

namespace config {

class VouchedPictures {
 public:
  // Only vouched pictures are taken from now on (a keyed build).
  void Require() { required_ = true; }
  bool required() const { return required_; }

  // The pictures an accepted file vouches for; a later file's word on an address
  // replaces an earlier one's, as its keys replace the earlier file's.
  void Add(const std::vector<signed_config::PictureHash>& pictures);

  // Why the picture at `address` is not fetched at all; empty when it may be fetched.
  [[nodiscard]] std::string FetchRefusal(std::string_view address) const;

  // Why the fetched bytes of `address`, whose SHA-256 is `digest` (computed only when
  // required()), are not decoded; empty when they may be.
  [[nodiscard]] std::string BytesRefusal(std::string_view address, std::string_view digest) const;

 private:
  const signed_config::PictureHash* Find(std::string_view address) const;

  bool required_ = false;
  std::vector<signed_config::PictureHash> pictures_;
};

// "<address> refused: <reason>" for the run log, with control characters shown as "?"
// so an address cannot forge or break lines.
std::string PictureRefusalLine(std::string_view address, const std::string& reason);

}  // namespace config
