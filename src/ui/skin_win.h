// Skin pictures: fetched by address, decoded by the extension at the address's end,
// and held as bitmaps the window copies to the screen 1:1.
#pragma once

#include <windows.h>

#include <string>

#include "config/vouched_pictures.h"
#include "net/transfer_watch.h"
#include "platform/gdi_win.h"
#include "ui/image_decoders.h"
#include "ui/pixel_buffer.h"

namespace ui {

// A decoded picture as a GDI bitmap (a 32-bit top-down DIB section), and the bitmap that
// shows it at the window's scale; empty is 0 x 0.
class SkinBitmap {
 public:
  SkinBitmap() = default;
  SkinBitmap(const SkinBitmap&) = delete;
  SkinBitmap& operator=(const SkinBitmap&) = delete;

  [[nodiscard]] bool IsEmpty() const { return !picture_; }
  // The picture's own size, in the 96-DPI pixels the configuration counts in.
  int width() const { return width_; }
  int height() const { return height_; }

  // Replaces the bitmap by the picture, shown at its own size; an empty picture empties it.
  void Assign(const PixelBuffer& picture);
  // Shows the picture at `width` x `height` from now on, stretched smoothly from the
  // decoded picture (never from an earlier stretching, so scale changes lose nothing).
  void ShowAt(int width, int height);
  void Reset();

  // Copies the bitmap as shown 1:1 to `dc` with its top-left corner at the area's; what
  // lies beyond the area is cut off.
  void Draw(HDC dc, const RECT& area) const;

 private:
  platform::Bitmap picture_;
  int width_ = 0;
  int height_ = 0;
  platform::Bitmap shown_;  // none: the picture is shown at its own size
  int shownWidth_ = 0;
  int shownHeight_ = 0;
};

// Fetches `address` within what is left of `budget` and decodes it into `bitmap` when
// the answer is 200. True when the server answered 200, whatever the decoding gave; an
// empty address fetches nothing. A file past kMaxSkinFileBytes is not a skin: the
// transfer fails and nothing is decoded. A picture `vouched` refuses is as one not
// served: false, nothing decoded, and a line in the run log. `decoders` read the picture.
bool FetchSkinImage(const std::string& address, SkinBitmap& bitmap, net::TimeBudget& budget,
                    const config::VouchedPictures& vouched, const ImageDecoderList& decoders);

}  // namespace ui
