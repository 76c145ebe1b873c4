/*
 * Predicts what the window will show for each of the three skin pictures, and why. An address
 * first meets the cheap tests (empty, scheme, decoder, vouching); what survives is fetched through
 * the caller's callback, then checked for size, hash and decoding. Each path leaves a one-line
 * summary in the outcome, and a picture that decodes also leaves its dimensions in the skin that
 * the layout is worked out from. The results gather in one object that is moved out at the end, so
 * a checker runs once.
 */
#include "check/picture_check.h"

#include "check/entry_values.h"
#include "check/value_check.h"
#include "config/ini_file.h"
#include "platform/ascii.h"
#include "platform/sha256.h"
#include "ui/image_decoders.h"

namespace check {
namespace {

// Knows only two formats: whatever is not .png, in either case of letters, is called JPEG. It is
// reached only after HasPictureDecoder has accepted the extension.
std::string FormatName(std::string_view extension) {
  return platform::EqualsIgnoringAsciiCase(extension, ".png") ? "PNG" : "JPEG";
}

std::string SizeText(ui::Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

class PictureChecker {
 public:
  PictureChecker(const EffectiveConfiguration& effective, const std::function<FetchResult(const std::string&)>& fetch)
      : effective_(effective), fetch_(fetch) {
    ui::RegisterBuiltInImageDecoders(decoders_);
  }

  PictureResults Run() {
    ui::SkinPictures& skin = results_.skin;
    Check("headerImg", effective_.config.headerImg, skin.headerFetched, skin.header);
    Check("closeImg", effective_.config.closeImg, skin.closeFetched, skin.close);
    // The background's flag is dropped: the skin takes only its size, which stays as it was unless
    // the picture decodes.
    bool backgroundFetched = false;
    Check("backgroundImg", effective_.config.backgroundImg, backgroundFetched, skin.background);
    return std::move(results_);
  }

 private:
  void Check(const char* key, const std::string& address, bool& fetched, ui::Size& size) {
    PictureOutcome outcome{key, address, effective_.OriginOf(key), false, ""};
    const std::string_view extension = PictureExtension(address);
    // The order of the tests matters, since the first reason that applies becomes the summary.
    if (address.empty()) {
      outcome.summary = "none named";
    } else if (!IsWebAddress(address)) {
      outcome.summary = "never shown: not an http(s) address";
    } else if (!HasPictureDecoder(extension)) {
      outcome.summary = "never shown: no decoder for its extension";
    } else if (std::string refusal = effective_.config.vouchedPictures.FetchRefusal(address); !refusal.empty()) {
      outcome.summary = "never fetched: " + refusal;
      Add(Severity::kError, "picture-not-vouched", outcome,
          "no accepted signed file vouches for this picture, so a program built with the keys does not fetch it "
          "and the window goes on without it: sign the file with site/sign-config --pictures.");
    } else {
      Fetch(outcome, extension, size);
    }
    // Copied only after Fetch, which can turn the flag off again for a hash mismatch, and before
    // the outcome is moved away.
    fetched = outcome.fetched;
    results_.pictures.push_back(std::move(outcome));
  }

  void Fetch(PictureOutcome& outcome, std::string_view extension, ui::Size& size) {
    const FetchResult answer = fetch_(outcome.address);
    outcome.elapsedMs = answer.elapsedMs;
    // Set before the tests below, so a transfer with status 200 that is then given up still counts
    // as fetched.
    outcome.fetched = answer.status == 200;
    if (answer.overBudget) {
      // The start-up time's finding tells why.
      outcome.summary = "given up: " + answer.failure;
      return;
    }
    if (answer.stalled) {
      outcome.givenUp = true;
      outcome.summary = "given up: " + answer.failure;
      Add(Severity::kError, "slow", outcome,
          answer.failure + ": the program gives such a transfer up, and the window goes on without the picture.");
      return;
    }
    if (!outcome.fetched) {
      outcome.summary = answer.status == 0 ? "no answer: " + answer.failure : "HTTP " + std::to_string(answer.status);
      Add(Severity::kWarning, "picture-fetch", outcome,
          "the picture could not be fetched (" + outcome.summary + "): the window goes on without it.");
      return;
    }
    // Tested before hashing and decoding; a file of exactly the limit still passes.
    if (answer.body.size() > static_cast<size_t>(ui::kMaxSkinFileBytes)) {
      outcome.summary = "more than " + std::to_string(ui::kMaxSkinFileBytes) + " bytes";
      Add(Severity::kError, "picture", outcome,
          "the picture file has " + outcome.summary + ": the program stops the transfer and shows nothing.");
      return;
    }
    const config::VouchedPictures& vouched = effective_.config.vouchedPictures;
    if (vouched.required()) {
      // A body cut short is hashed as it arrived, so it normally ends here as a mismatch and does
      // not reach the "slow" finding below.
      const std::string refusal = vouched.BytesRefusal(outcome.address, platform::Sha256(answer.body));
      if (!refusal.empty()) {
        // As the program does: a refused picture counts as one not served.
        outcome.fetched = false;
        outcome.summary = "refused: " + refusal;
        Add(Severity::kError, "picture-hash", outcome,
            "the picture's bytes do not match the SHA-256 its signed file gives, so a program built with the "
            "keys does not show it: sign the file again after changing a picture.");
        return;
      }
    }
    if (answer.cutShort) {
      // No return here: the partial bytes still go to the decoder, since part of the picture may
      // show.
      Add(Severity::kError, "slow", outcome,
          answer.failure + " after " + std::to_string(answer.body.size()) +
              " bytes: the program stops waiting and decodes what arrived, so the picture is shown cut off or not "
              "at all.");
    }
    ui::PixelBuffer picture;
    const auto* bytes = reinterpret_cast<const uint8_t*>(answer.body.data());
    if (!ui::DecodeImage(decoders_, extension, bytes, answer.body.size(), picture)) {
      outcome.summary = answer.cutShort ? "cut short, and what arrived does not decode" : "does not decode";
      // The "slow" finding above already covers this picture, so a second one would report the
      // same cause twice.
      if (answer.cutShort) return;
      Add(Severity::kError, "picture", outcome,
          "the " + std::to_string(answer.body.size()) + " bytes do not decode as a " + FormatName(extension) +
              " picture of at most " + std::to_string(ui::kMaxImagePixels) +
              " pixels (damaged, another format, or too large): the program shows nothing.");
      return;
    }
    size = {picture.width, picture.height};
    outcome.summary = SizeText(size) + " " + FormatName(extension);
    if (answer.cutShort) outcome.summary += ", cut short: only what arrived is shown";
    if (effective_.config.vouchedPictures.required()) outcome.summary += ", signed hash matches";
  }

  void Add(Severity severity, const char* kind, const PictureOutcome& outcome, std::string message) {
    // The outcome must still hold its key and origin here, so findings are added before Check
    // moves it into the results.
    results_.findings.push_back(Finding{severity, kind, outcome.origin.file, outcome.origin.line,
                                        KeyLabel(config::kUiSection, outcome.key), std::move(message)});
  }

  const EffectiveConfiguration& effective_;
  // Only a reference: the callback must outlive the checker, as it does in CheckPictures, where
  // the checker lives for one expression.
  const std::function<FetchResult(const std::string&)>& fetch_;
  ui::ImageDecoderList decoders_;
  PictureResults results_;
};

}  // namespace

PictureResults CheckPictures(const EffectiveConfiguration& effective,
                             const std::function<FetchResult(const std::string&)>& fetch) {
  return PictureChecker(effective, fetch).Run();
}

}  // namespace check
