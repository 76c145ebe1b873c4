#include "config/remote_config_win.h"

#include <ctime>

#include "build_settings.h"
#include "config/ini_file.h"
#include "config/remote_config.h"
#include "config/serial_store_win.h"
#include "config/signature_verify.h"
#include "net/http_win.h"

namespace config {

namespace {

// Whether a fetched file may be loaded; records its serial and the pictures it vouches
// for when it may.
bool Accept(const std::string& name, const std::string& text, const signed_config::TrustedKeys& trusted,
            VouchedPictures& pictures, std::vector<std::string>& refusals) {
  // Without required signatures the text loads as it came, and no serial or picture is recorded.
  if (!trusted.required) return true;
  signed_config::Verdict verdict;
  // ReadTrustedKeys leaves the list empty when the key setting cannot be parsed; every file is
  // then refused instead of loading unchecked.
  if (trusted.keys.empty()) {
    verdict.reason = "no usable key in the build";
  } else {
    const signed_config::Expectations expected{name, static_cast<int64_t>(std::time(nullptr)),
                                               signed_config::HighestAcceptedSerial(name), trusted.minimumSerial};
    verdict = signed_config::Judge(text, expected, trusted.keys, signed_config::SystemVerify);
  }
  if (!verdict.accepted) {
    refusals.push_back(name + " refused: " + verdict.reason);
    return false;
  }
  // Recorded only after acceptance, so a refused file cannot raise the serial that later files
  // must reach.
  signed_config::RecordAcceptedSerial(name, verdict.serial);
  pictures.Add(verdict.pictures);
  return true;
}

void LoadIfFetched(Configuration& config, const std::string& base, const std::string& name, net::TimeBudget& budget,
                   const signed_config::TrustedKeys& trusted, std::vector<std::string>& refusals) {
  std::string text;
  const net::FetchLimits limits{static_cast<int64_t>(IniFile::kMaxFileBytes), &budget};
  if (net::HttpGetWhole(ConfigFileUrl(base, name), text, limits) != 200) return;
  if (Accept(name, text, trusted, config.vouchedPictures, refusals)) config.LoadFromIniBytes(text);
}

}  // namespace

std::vector<std::string> LoadRemoteConfig(Configuration& config, const std::vector<std::string>& arguments,
                                          net::TimeBudget& budget, const signed_config::TrustedKeys& trusted) {
  const std::string base = ConfigBaseFor(arguments);
  std::vector<std::string> refusals;
  if (trusted.required) config.vouchedPictures.Require();
  LoadIfFetched(config, base, GeneralConfigName(), budget, trusted, refusals);
  LoadIfFetched(config, base, GameConfigName(config.servedGame, build::kGameSuffix), budget, trusted, refusals);
  return refusals;
}

}  // namespace config
