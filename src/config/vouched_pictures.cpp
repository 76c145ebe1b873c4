#include "config/vouched_pictures.h"

#include <algorithm>

namespace config {

void VouchedPictures::Add(const std::vector<signed_config::PictureHash>& pictures) {
  for (const signed_config::PictureHash& picture : pictures) {
    // Searches the list as it grows, so a repeat within `pictures` also replaces the earlier hash.
    auto earlier = std::find_if(pictures_.begin(), pictures_.end(),
                                [&](const signed_config::PictureHash& p) { return p.address == picture.address; });
    if (earlier != pictures_.end()) {
      earlier->sha256 = picture.sha256;
    } else {
      pictures_.push_back(picture);
    }
  }
}

std::string VouchedPictures::FetchRefusal(std::string_view address) const {
  if (!required_ || Find(address)) return {};
  return "no signed file vouches for it";
}

// Looks the address up again, so an unvouched picture is refused even if FetchRefusal was not
// asked.
std::string VouchedPictures::BytesRefusal(std::string_view address, std::string_view digest) const {
  if (!required_) return {};
  const signed_config::PictureHash* vouched = Find(address);
  if (!vouched) return "no signed file vouches for it";
  if (digest != vouched->sha256) return "its bytes do not match the signed hash";
  return {};
}

// The pointer leads into pictures_ and may dangle after the next Add.
const signed_config::PictureHash* VouchedPictures::Find(std::string_view address) const {
  for (const signed_config::PictureHash& picture : pictures_) {
    if (picture.address == address) return &picture;
  }
  return nullptr;
}

std::string PictureRefusalLine(std::string_view address, const std::string& reason) {
  std::string line(address);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return line + " refused: " + reason;
}

}  // namespace config
