#include "check/check_run.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "build_settings.h"
#include "check/config_check.h"
#include "check/effective_config.h"
#include "check/layout_check.h"
#include "check/picture_check.h"
#include "check/report.h"
#include "config/configuration.h"
#include "config/remote_config.h"

namespace check {
namespace {

std::string Where(const Site& site, const std::string& name) {
  return site.Base() + name;
}

std::string WhyUnreadable(const FetchResult& answer) {
  if (answer.status == 404) return "there is no such file";
  if (answer.status != 0) return "the server answered HTTP " + std::to_string(answer.status);
  return answer.failure;
}

// General file first, then the game's; within a file by line.
void SortFindings(Findings& findings, const std::vector<std::string>& fileOrder) {
  const auto rank = [&](const Finding& f) {
    const auto at = std::find(fileOrder.begin(), fileOrder.end(), f.file);
    return std::make_tuple(at - fileOrder.begin(), f.line, f.severity, f.kind, f.key, f.message);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
}

}  // namespace

CheckRun RunCheck(const Site& site, int32_t gameNumber, const Fetcher& http) {
  const std::string generalName = GeneralConfigName();
  const std::string gameName = GameConfigName(gameNumber, build::kGameSuffix);

  const FetchResult general = site.FetchConfig(generalName, http);
  if (general.status != 200) {
    return {kUnreadable, "", "cannot read " + Where(site, generalName) + ": " + WhyUnreadable(general), {}};
  }
  const FetchResult game = site.FetchConfig(gameName, http);
  if (game.status != 200 && game.status != 404) {
    return {kUnreadable, "", "cannot read " + Where(site, gameName) + ": " + WhyUnreadable(game), {}};
  }

  std::vector<std::unique_ptr<ConfigFile>> files;
  files.push_back(std::make_unique<ConfigFile>(generalName, general.body));
  Findings findings;
  if (game.status == 200) {
    files.push_back(std::make_unique<ConfigFile>(gameName, game.body));
  } else {
    findings.push_back(Finding{Severity::kWarning, "missing-file", gameName, 0, "",
                               "there is no such file, so the general file alone applies to game " +
                                   std::to_string(gameNumber) + "."});
  }
  std::vector<const ConfigFile*> loadOrder;
  for (const auto& file : files) {
    loadOrder.push_back(file.get());
    Findings own = CheckConfigFile(*file);
    findings.insert(findings.end(), own.begin(), own.end());
  }

  const EffectiveConfiguration effective = MergeConfiguration(loadOrder);
  if (!effective.config.FindForceEntry(kLatestEntry)) {
    // Compared with the empty text, every installed version, none included, is current.
    findings.push_back(Finding{Severity::kError, "version", generalName, 0, "[forceupdate] latest",
                               "neither file names the newest version, so it is read as 0.0.0.0: every installed "
                               "copy counts as current, and a player without the main downloader gets nothing."});
  }
  PictureResults pictures =
      CheckPictures(effective, [&](const std::string& address) { return site.FetchPicture(address, http); });
  LayoutResults layout = CheckLayout(effective, pictures.skin);
  findings.insert(findings.end(), pictures.findings.begin(), pictures.findings.end());
  findings.insert(findings.end(), layout.findings.begin(), layout.findings.end());
  SortFindings(findings, {generalName, gameName});

  const bool errors = std::any_of(findings.begin(), findings.end(),
                                  [](const Finding& f) { return f.severity == Severity::kError; });
  const ReportInput input{site, gameNumber, gameName, loadOrder, effective, pictures, layout, findings};
  return {errors ? kErrorsFound : kClean, FormatReport(input), "", findings};
}

}  // namespace check
