/*
 * Fetches the general and the game's configuration file, merges those the program would accept,
 * and turns what it finds into a report and an exit code. Run drives it: signatures are judged
 * first, then each file is recorded and checked, and the merged result leads to the pictures, the
 * layout and the installer. The two files and the pictures draw on one time budget through
 * Budgeted, and their times are kept in fetch order for CheckStartupTime. Findings gather in one
 * list that is sorted just before the report is made. If neither file can be read, the run ends
 * early with a problem text and no report.
 */
#include "check/check_run.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "build_settings.h"
#include "check/check_limits.h"
#include "check/config_check.h"
#include "check/effective_config.h"
#include "check/layout_check.h"
#include "check/picture_check.h"
#include "check/report.h"
#include "config/configuration.h"
#include "config/endpoints.h"
#include "config/ini_file.h"
#include "config/remote_config.h"
#include "net/transfer_watch.h"
#include "platform/ascii.h"

namespace check {
namespace {

std::string Where(const Site& site, const std::string& name) { return site.Base() + name; }

// Meant for answers other than 200. Status 0 stands for no HTTP answer at all, so the reason then
// comes from the fetch's own failure text.
std::string WhyUnreadable(const FetchResult& answer) {
  if (answer.status == 404) return "there is no such file";
  if (answer.status != 0) return "the server answered HTTP " + std::to_string(answer.status);
  return answer.failure;
}

// Cuts to tenths without rounding: 61987 ms gives 61, then 987 / 100 = 9, so "61.9 s".
std::string Seconds(uint64_t ms) { return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"; }

// General file first, then the game's, then findings about no file; within a file by line.
void SortFindings(Findings& findings, const std::vector<std::string>& fileOrder) {
  const auto rank = [&](const Finding& f) {
    const auto at = std::find(fileOrder.begin(), fileOrder.end(), f.file);
    const auto fileRank = f.file.empty() ? fileOrder.size() + 1 : static_cast<size_t>(at - fileOrder.begin());
    return std::make_tuple(fileRank, f.line, f.severity, f.kind, f.key, f.message);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
}

// One start-up fetch, in the program's order, for the shared time budget.
struct TimedFetch {
  Origin place;
  // The file's name, or the picture's key in the [ui] section.
  std::string what;
  uint64_t elapsedMs;
  bool givenUp;  // already told of as a transfer the program gives up
};

// Made for a single Run, since findings, times and the budget build up in its members. Several
// members are references to the caller's arguments, so an object must not outlive them.
class SiteChecker {
 public:
  SiteChecker(const Site& site, int32_t gameNumber, const Fetcher& http, const InstallerFetcher& installers,
              const CheckKeys& keys, const std::string& trustedRoots, const std::string& server)
      : trustedRoots_(trustedRoots),
        server_(server),
        site_(site),
        gameNumber_(gameNumber),
        http_(http),
        installers_(installers),
        keys_(keys),
        generalName_(config::GeneralConfigName()),
        gameName_(config::GameConfigName(gameNumber, build::kGameSuffix)) {}

  CheckRun Run() {
    // The general file is fetched first because the order decides which fetch meets the end of the
    // budget.
    const FetchResult general = Budgeted([&] { return site_.FetchConfig(generalName_, http_); });
    const FetchResult game = Budgeted([&] { return site_.FetchConfig(gameName_, http_); });
    // With neither file there is nothing to check; with one, the program goes on with it.
    if (general.status != 200 && game.status != 200) {
      // If just one of the two is a 404, the message names the other, whose failure says more:
      // with the general file missing and the game's answered by 500, it reports the game's file
      // and HTTP 500.
      const bool bothMissing = general.status == 404 && game.status == 404;
      return {kUnreadable,
              "",
              bothMissing ? "cannot read " + Where(site_, generalName_) + " nor " + Where(site_, gameName_) +
                                ": there are no such files"
                          : "cannot read " + Where(site_, general.status != 404 ? generalName_ : gameName_) + ": " +
                                WhyUnreadable(general.status != 404 ? general : game),
              {}};
    }
    // Must come before the two RecordAndCheckFile calls, which ask Refused about the names
    // gathered here.
    CheckSignaturesOf(general, game);
    RecordAndCheckFile(generalName_, general);
    RecordAndCheckFile(gameName_, game);

    // loadOrder_ now holds the files that were neither missing, refused, too large nor given up,
    // the general one first.
    EffectiveConfiguration effective = MergeConfiguration(loadOrder_);
    effective.config.vouchedPictures = vouched_;
    // When no file sets the key, the built-in value has to be that of the build being checked,
    // which may have another server than this program's own build.
    if (effective.OriginOf("headerurl").IsBuiltIn()) {
      effective.config.headerurl = config::endpoints::DefaultHeaderUrlOf(server_);
    }
    if (!effective.config.FindForceEntry(config::kLatestEntry)) {
      // Compared with the empty text, every installed version, none included, is current.
      Add(Severity::kError, "version", generalName_, 0, "[forceupdate] latest",
          "neither file names the newest version, so it is read as 0.0.0.0: every installed "
          "copy counts as current, and a player without the main downloader gets nothing.");
    }
    // Pictures go through Budgeted as well, so time spent on the two files leaves less for them.
    const auto fetchPicture = [&](const std::string& address) {
      return Budgeted([&] { return site_.FetchPicture(address, http_); });
    };
    PictureResults pictures = CheckPictures(effective, fetchPicture);
    for (const PictureOutcome& picture : pictures.pictures) {
      // Appended behind the two files, which keeps timed_ in fetch order; CheckStartupTime relies
      // on that and so runs after this loop.
      timed_.push_back({picture.origin, picture.key, picture.elapsedMs, picture.givenUp});
    }
    CheckStartupTime();
    CheckBaseAddress();
    LayoutResults layout = CheckLayout(effective, pictures.skin);
    InstallerResults installers;
    // Installer fetches bypass Budgeted and are not added to timed_, so they do not count towards
    // the start-up time.
    const bool installerChecked = installers_ && !site_.IsFolder();
    if (installerChecked) {
      installers = CheckInstallers(effective, installers_, config::endpoints::DefaultInstallerUrlOf(server_));
    }
    for (const Findings* more : {&pictures.findings, &layout.findings, &installers.findings}) {
      findings_.insert(findings_.end(), more->begin(), more->end());
    }
    SortFindings(findings_, {generalName_, gameName_});

    // Warnings alone leave the exit code at kClean.
    const bool errors = std::any_of(findings_.begin(), findings_.end(),
                                    [](const Finding& f) { return f.severity == Severity::kError; });
    const std::vector<std::string> unknowns = WhatTheCheckCannotKnow(Checked(pictures, installers, installerChecked));
    const ReportInput input{site_,  gameNumber_, fileStates_,      loadOrder_, effective,   pictures,
                            layout, installers,  installerChecked, findings_,  signatures_, unknowns};
    return {errors ? kErrorsFound : kClean, FormatReport(input), "", findings_};
  }

 private:
  CheckedThings Checked(const PictureResults& pictures, const InstallerResults& installers, bool installerChecked) {
    const auto secure = [](const std::string& address) {
      return platform::StartsWithIgnoringAsciiCase(address, "https://");
    };
    CheckedThings checked;
    checked.trustedRoots = trustedRoots_;
    checked.installer = installerChecked;
    checked.https = !site_.IsFolder() && secure(site_.Base());
    for (const PictureOutcome& picture : pictures.pictures) {
      const bool fromFolder = site_.IsFolder() && FolderPathOf(site_.ServedAt(), picture.address);
      checked.https |= secure(picture.address) && !fromFolder;
    }
    // The list is empty when the installer was not checked, so the loop then changes nothing.
    for (const InstallerOutcome& installer : installers.installers) checked.https |= secure(installer.address);
    return checked;
  }

  // The program's start-up fetches share one budget: a fetch still under way when it is
  // used up is given up, and none begins after it.
  FetchResult Budgeted(const std::function<FetchResult()>& fetch) {
    FetchResult answer;
    if (startupTime_.exhausted()) {
      answer.failure = "not asked for: the start-up minute was used up";
      answer.overBudget = true;
      return answer;
    }
    answer = fetch();
    // Compared before Charge, which uses up the remaining time. With 10000 ms left, a fetch of
    // 12000 ms has overrun.
    const bool overran = answer.elapsedMs > startupTime_.remainingMs();
    startupTime_.Charge(answer.elapsedMs);
    // A stalled transfer keeps its own failure text. Another late one becomes status 0 with no
    // body, so that it counts as not arrived, but keeps its elapsed time for CheckStartupTime.
    if (overran && !answer.stalled) {
      answer = FetchResult{0, "", "still under way when the start-up minute was up", answer.elapsedMs};
      answer.overBudget = true;
    }
    return answer;
  }

  void Add(Severity severity, const char* kind, std::string file, int line, std::string key, std::string message) {
    findings_.push_back(Finding{severity, kind, std::move(file), line, std::move(key), std::move(message)});
  }

  // Only files that arrived whole are signed files; a program built with the keys
  // ignores any of them it refuses, as after a 404.
  void CheckSignaturesOf(const FetchResult& general, const FetchResult& game) {
    std::vector<FetchedFile> fetched;
    for (const auto* answer : {&general, &game}) {
      // A larger file is left to RecordAndCheckFile, which reports it as too large.
      if (answer->status != 200 || answer->stalled || answer->body.size() > config::IniFile::kMaxFileBytes) continue;
      // The entry points at the body inside the caller's FetchResult, which must stay alive while
      // CheckSignatures runs.
      fetched.push_back({answer == &general ? generalName_ : gameName_, &answer->body});
    }
    SignatureResults results = CheckSignatures(fetched, keys_);
    refused_ = std::move(results.refused);
    vouched_ = std::move(results.pictures);
    findings_.insert(findings_.end(), results.findings.begin(), results.findings.end());
    signatures_ = std::move(results.section);
  }

  bool Refused(const std::string& name) const {
    return std::find(refused_.begin(), refused_.end(), name) != refused_.end();
  }

  // Records how the file arrived and what became of it; checks one the program loads.
  void RecordAndCheckFile(const std::string& name, const FetchResult& answer) {
    // Recorded ahead of the early returns, so that a file which failed or was refused still counts
    // with the time it took.
    timed_.push_back({Origin{name, 0}, name, answer.elapsedMs, answer.stalled});
    if (answer.stalled) {
      fileStates_.push_back({name, "given up: " + answer.failure});
      Add(Severity::kError, "slow", name, 0, "",
          answer.failure + ": the program gives such a transfer up and goes on without the file.");
      return;
    }
    if (answer.overBudget) {
      fileStates_.push_back({name, "given up: " + answer.failure});
      return;  // the start-up time's finding tells why
    }
    if (answer.status != 200 && answer.status != 404) {
      fileStates_.push_back({name, "not fetched: " + WhyUnreadable(answer)});
      Add(Severity::kError, "file-fetch", name, 0, "",
          "the file could not be fetched (" + WhyUnreadable(answer) +
              "): the program goes on without it, as after a missing file.");
      return;
    }
    // A warning, not an error: Run has already ended if neither file arrived, so here the other
    // one did.
    if (answer.status == 404) {
      fileStates_.push_back({name, "not found"});
      Add(Severity::kWarning, "missing-file", name, 0, "",
          name == generalName_
              ? std::string("there is no such file, so the game's file alone applies, over the built-in values.")
              : "there is no such file, so the general file alone applies to game " + std::to_string(gameNumber_) +
                    ".");
      return;
    }
    // Returning here keeps the file out of loadOrder_, so its values are neither checked nor
    // merged.
    if (Refused(name)) {
      fileStates_.push_back({name, std::to_string(answer.body.size()) + " bytes: refused by its signature"});
      return;
    }
    // Held by pointer so that the object keeps its address while files_ grows; loadOrder_ stores
    // that address.
    auto file = std::make_unique<ConfigFile>(name, answer.body);
    if (file->TooLarge()) {
      fileStates_.push_back({name, std::to_string(file->receivedBytes) + " bytes: ignored"});
      Add(Severity::kError, "too-large", name, 0, "",
          "the file has " + std::to_string(file->receivedBytes) + " bytes, more than the program's limit of " +
              std::to_string(config::IniFile::kMaxFileBytes) +
              ": the program ignores the whole file, as if it were missing.");
      return;
    }
    fileStates_.push_back({name, std::to_string(file->receivedBytes) + " bytes"});
    Findings own = CheckConfigFile(*file);
    findings_.insert(findings_.end(), own.begin(), own.end());
    // Has to come before the move below, after which file is null.
    loadOrder_.push_back(file.get());
    files_.push_back(std::move(file));
  }

  // The program gives its start-up fetches one shared minute; what has not arrived by
  // then it goes without.
  void CheckStartupTime() {
    uint64_t total = 0;
    for (const TimedFetch& fetch : timed_) {
      total += fetch.elapsedMs;
      // A transfer already given up adds its time but is not named. With a budget of 60 s, fetches
      // of 25, 20 and 18 s total 25, 45 and 63 s, so the third is reported, and the return keeps
      // it to one finding.
      if (total <= net::kStartupFetchBudgetMs || fetch.givenUp) continue;
      Add(Severity::kError, "slow", fetch.place.file, fetch.place.line,
          fetch.place.line > 0 ? KeyLabel(config::kUiSection, fetch.what) : "",
          "the start-up fetches take " + Seconds(total) + " up to the end of this one (" + fetch.what +
              "), more than the " + Seconds(net::kStartupFetchBudgetMs) +
              " the program gives them together: it goes on without what has not arrived by then, and "
              "asks for nothing more.");
      return;
    }
  }

  // The program takes a base from its command line only when it begins with "http://",
  // and uses it exactly as given.
  void CheckBaseAddress() {
    if (site_.IsFolder()) return;
    const std::string& base = site_.Base();
    const std::string builtIn = config::endpoints::ConfigBaseUrlOf(server_);
    if (config::ConfigBaseFor({base}, builtIn) != base) {
      Add(Severity::kWarning, "base-address", "", 0, "",
          "the program takes a base address from its command line only when it begins with \"http://\" (in "
          "these letters): started with " +
              base + " it reads its built-in " + builtIn + " instead. The files were read from the address given.");
    }
    // A base ending in "/pdrop2" would lead to "/pdrop2pdrop.dat".
    if (base.empty() || base.back() != '/') {
      Add(Severity::kWarning, "base-address", "", 0, "",
          "the base address does not end in \"/\": the program puts the file names right after it and asks for " +
              base + generalName_ + ", as the check did.");
    }
  }

  const std::string trustedRoots_;
  const std::string server_;
  const Site& site_;
  const int32_t gameNumber_;
  const Fetcher& http_;
  const InstallerFetcher& installers_;
  const CheckKeys& keys_;
  const std::string generalName_;
  const std::string gameName_;
  // One budget for the whole run; a second one for the pictures would let through fetches the
  // program gives up.
  net::TimeBudget startupTime_{net::kStartupFetchBudgetMs};
  // Owns the files that loadOrder_ points to, so entries must not be removed while that list is in
  // use.
  std::vector<std::unique_ptr<ConfigFile>> files_;
  std::vector<const ConfigFile*> loadOrder_;
  std::vector<FileState> fileStates_;
  std::vector<TimedFetch> timed_;
  std::vector<std::string> refused_;
  config::VouchedPictures vouched_;
  std::string signatures_;
  Findings findings_;
};

}  // namespace

CheckRun RunCheck(const Site& site, int32_t gameNumber, const Fetcher& http, const InstallerFetcher& installers,
                  const CheckKeys& keys, const std::string& trustedRoots, const std::string& server) {
  // The temporary lives until Run has returned its result by value, so the references it holds
  // stay valid.
  return SiteChecker(site, gameNumber, http, installers, keys, trustedRoots, server).Run();
}

}  // namespace check
