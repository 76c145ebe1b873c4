// pdrop2-check: what the program makes of a publisher's configuration files, read from a
// folder before uploading or from the server where they are.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "build_settings.h"
#include "check/check_run.h"
#include "check/publisher_settings.h"
#include "check/value_check.h"
#include "config/config_keys.h"
#include "config/endpoints.h"
#include "install/trust/publisher_pins.h"

namespace {

#ifdef _WIN32
// Empty rather than undefined, so that the literals in kUsage still join where the option does not
// exist.
#define ROOTS_USAGE ""
#else
#define ROOTS_USAGE                                                                \
  "  --trusted-roots FILE  the PEM roots an installer's signature must chain to\n" \
  "                   (default: the system's)\n"
#endif

// This text is a printf format: PrintUsage must pass the game number, the address, the word for
// the keys and the lowest serial in the order of the placeholders, and a literal percent sign
// would have to be doubled.
constexpr char kUsage[] =
    "usage: pdrop2-check [--settings FILE] [--game N] [--served-at URL] [--keys KEYS]\n"
    "                    [--min-serial N] SITE_FOLDER_OR_BASE_URL\n"
    "\n"
    "Reads pdrop.dat and games/N.dat from a folder laid out like the kit's pdrop2/, or\n"
    "over HTTP from a base address, and prints the configuration the program would run\n"
    "with, where each value comes from, and what is wrong. A base address is used as\n"
    "the program uses one given on its command line: the file names go right after it.\n"
    "Over HTTP it also fetches the installer as the program would and checks its size\n"
    "and signer, and times the fetches against the program's limits.\n"
    "\n"
    "  --settings FILE  check for the build of the publisher's settings file (the one\n"
    "                   site/release builds from): its game, its server (the built-in\n"
    "                   addresses, and its /pdrop2/ as --served-at), config_keys,\n"
    "                   min_serial, publisher and publisher_pins; the options below\n"
    "                   replace what it gives\n"
    "  --game N         the game whose file is read (default: this build's, %d)\n"
    "  --served-at URL  where the folder will be served (default: %s); pictures whose\n"
    "                   addresses lie below it are read from the folder\n"
    "  --keys KEYS      check each file's signature as a program built with these keys\n"
    "                   would (the setting PDROP_CONFIG_KEYS: up to two base64 public\n"
    "                   keys separated by \";\"; default: this build's, %s; \"\" for none)\n"
    "  --min-serial N   the lowest serial such a program takes (the setting\n"
    "                   PDROP_CONFIG_MIN_SERIAL; default: this build's, %llu)\n" ROOTS_USAGE
    "\n"
    "Exit code: 0 no errors, 1 errors, 2 the files cannot be read.\n";

// The members start from this build's values; ApplySettings then replaces those a settings file
// gives, and ParseArguments those named by options. An empty site is how ParseArguments tells that
// none was given.
struct Options {
  int32_t game = build::kGameNumber;
  std::string server = build::kServer;  // the build's, whose built-in addresses the program uses
  std::string servedAt = config::endpoints::ConfigBaseUrl();
  std::string roots;
  std::string site;
  std::string keys = config::kBuildConfigKeys;
  uint64_t minimumSerial = config::kBuildConfigMinSerial;
  install::Publisher publisher = install::BuildPublisher();  // whom the installer's signer must be
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, kUsage, build::kGameNumber, config::endpoints::ConfigBaseUrl().c_str(),
               *config::kBuildConfigKeys ? "given" : "none", config::kBuildConfigMinSerial);
}

// Takes the whole text or nothing: end == text catches text with no number, and a character left
// at end catches "12x". game is written only on success, and the bounds keep the value fit for the
// cast to int32_t.
bool ParseGame(const char* text, int32_t& game) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 2147483647L) return false;
  game = static_cast<int32_t>(value);
  return true;
}

bool ParseMinimumSerial(const char* text, uint64_t& serial) {
  const std::string_view digits = text;
  // Nineteen digits stay below 2^64, so strtoull cannot overflow. 9999999999999999999 gets past
  // this test and is turned down by the next one, whose limit is the largest signed 64-bit number.
  // The digit test also keeps out signs and spaces, which strtoull would accept.
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const unsigned long long value = std::strtoull(text, nullptr, 10);
  if (value > 9223372036854775807ULL) return false;
  serial = value;
  return true;
}

// The build of the settings file named by --settings, wherever it stands: the other
// options replace what it gives. False with a reason when the file cannot be used.
bool ApplySettings(int argc, char** argv, Options& options, std::string& problem) {
  // A "--settings" that stands last, without a value, is passed over here and refused by
  // ParseArguments. With several, the last one wins, since each replaces the same members.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) != "--settings") continue;
    check::PublisherSettings settings;
    if (!check::ReadPublisherSettings(argv[i + 1], settings, problem)) return false;
    options.game = settings.game;
    options.server = settings.server;
    // servedAt follows the server, so a folder is checked as served from there unless --served-at
    // says otherwise.
    options.servedAt = config::endpoints::ConfigBaseUrlOf(settings.server);
    options.keys = settings.configKeys;
    options.minimumSerial = settings.minimumSerial;
    options.publisher = install::ReadPublisher(settings.publisher.c_str(), settings.publisherPins.c_str());
  }
  return true;
}

// False with a reason when the arguments make no sense.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--settings" && hasValue) {
      // Without this step the file's name would be taken for the site.
      ++i;  // read by ApplySettings
    } else if (argument == "--game" && hasValue) {
      // The increment comes before the message is built, so argv[i] there is the refused value.
      if (!ParseGame(argv[++i], options.game)) {
        problem = std::string("--game needs a game number, not \"") + argv[i] + "\"";
        return false;
      }
    } else if (argument == "--served-at" && hasValue) {
      options.servedAt = argv[++i];
      if (!check::IsWebAddress(options.servedAt)) {
        problem = "--served-at needs an http:// or https:// address";
        return false;
      }
    } else if (argument == "--keys" && hasValue) {
      // Kept as text: main parses it once the arguments are read, so keys from --settings take the
      // same path.
      options.keys = argv[++i];
    } else if (argument == "--min-serial" && hasValue) {
      if (!ParseMinimumSerial(argv[++i], options.minimumSerial)) {
        problem = std::string("--min-serial needs a number from 0 to 9223372036854775807, not \"") + argv[i] + "\"";
        return false;
      }
#ifndef _WIN32
    } else if (argument == "--trusted-roots" && hasValue) {
      options.roots = argv[++i];
#endif
    } else if (argument.substr(0, 2) == "--" || !options.site.empty()) {
      // An option that needs a value but stands last also ends up here, because hasValue is false
      // for it.
      problem = "unexpected argument \"" + std::string(argument) + "\"";
      return false;
    } else {
      options.site = argv[i];
    }
  }
  if (options.site.empty()) problem = "name a site folder or a base address";
  return !options.site.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Help works as the sole argument; ParseArguments has no branch for it.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  Options options;
  std::string problem;
  // This call must precede ParseArguments: both write to the same options, and the later writer
  // wins.
  if (!ApplySettings(argc, argv, options, problem)) {
    std::fprintf(stderr, "pdrop2-check: --settings %s\n", problem.c_str());
    return check::kUnreadable;
  }
  if (!ParseArguments(argc, argv, options, problem)) {
    std::fprintf(stderr, "pdrop2-check: %s\n\n", problem.c_str());
    PrintUsage(stderr);
    return check::kUnreadable;
  }
  // servedAt matters for a folder alone, where it ties addresses to local files; a web address is
  // its own base.
  const check::Site site = check::IsWebAddress(options.site) ? check::Site::Address(options.site)
                                                             : check::Site::Folder(options.site, options.servedAt);
  check::CheckKeys keys;
  if (!config::signed_config::ParseKeyList(options.keys, keys.keys, problem)) {
    std::fprintf(stderr, "pdrop2-check: --keys: %s\n", problem.c_str());
    return check::kUnreadable;
  }
  keys.now = static_cast<int64_t>(std::time(nullptr));
  keys.minimumSerial = options.minimumSerial;
  const std::string roots = options.roots;
  const install::Publisher& publisher = options.publisher;
  // The installer function captures roots and publisher by reference, so both must outlive this
  // call, as these locals do.
  const check::CheckRun run = check::RunCheck(
      site, options.game, check::HttpFetch,
      [&](const std::string& address) { return check::FetchInstaller(address, roots, publisher); }, keys, roots,
      options.server);
  // Written by length and not as a format, so percent signs and zero bytes in the report are no
  // trouble.
  std::fwrite(run.report.data(), 1, run.report.size(), stdout);
  if (!run.problem.empty()) std::fprintf(stderr, "pdrop2-check: %s\n", run.problem.c_str());
  return run.exitCode;
}
