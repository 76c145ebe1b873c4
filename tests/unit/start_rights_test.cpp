#include "install/rights/start_rights.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using install::FolderWriters;
using install::ProgramUse;
using install::StartRights;
using install::TokenElevation;

enum class Any { kNo, kYes, kEither };

// For kYes and kNo the inner comparison turns the wanted value into a bool first: Matches(kNo,
// false) compares false with false and holds.
bool Matches(Any want, bool value) { return want == Any::kEither || (want == Any::kYes) == value; }

// Sets of values for one fact: the shell (none, our user's, another user's), the folder's
// writers (others, administrators, administrators and us) and the program's use.
constexpr unsigned kNoShell = 1, kOurShell = 2, kOtherShell = 4, kAnyShell = 7;
constexpr unsigned kOthers = 1, kAdmins = 2, kAdminsAndUs = 4, kAnyFolder = 7;
constexpr unsigned kAdminTask = 1, kUserProgram = 2, kAnyUse = 3;

// One row of the rule, with "either" (or a set) where a fact does not change the outcome.
struct Row {
  TokenElevation own;
  unsigned shell;
  Any shellElevated;    // the shell is the elevated half of a split token
  Any desktopUserIsUs;  // read where no shell runs
  Any unelevatedProcessOfOurs;
  unsigned folder;
  unsigned use;
  StartRights rights;
  // Printed when the choice differs from the row; it takes no part in the matching.
  const char* whySafe;
};

constexpr Any E = Any::kEither;
constexpr Any Y = Any::kYes;
constexpr Any N = Any::kNo;
constexpr auto kDefault = TokenElevation::kDefault;
constexpr auto kFull = TokenElevation::kFull;
constexpr auto kLimited = TokenElevation::kLimited;
constexpr auto kOwn = StartRights::kOwn;
constexpr auto kShell = StartRights::kShellToken;
constexpr auto kUnelevated = StartRights::kUnelevatedToken;
constexpr auto kNone = StartRights::kNone;

const Row kRows[] = {
    {kLimited, kAnyShell, E, E, E, kAnyFolder, kAnyUse, kOwn, "we hold no rights above any user's"},

    // Not split.
    {kDefault, kNoShell, E, Y, E, kAnyFolder, kAnyUse, kOwn,
     "our user at the desktop, no shell (UAC off, Wine): every process of ours has these rights"},
    {kDefault, kOurShell, E, E, E, kAnyFolder, kAnyUse, kOwn,
     "the shell's token is ours with the same rights, nothing to step down to"},
    {kDefault, kNoShell | kOtherShell, E, N, E, kAdminsAndUs, kAnyUse, kOwn,
     "our own profile with another user at the desktop: only we, an administrator, could change it, "
     "and that user could not even read it"},
    {kDefault, kNoShell | kOtherShell, E, N, E, kAdmins, kAdminTask, kOwn,
     "an installer in a folder only administrators can change: none but an administrator chose what runs"},
    {kDefault, kNoShell, E, N, E, kAdmins, kUserProgram, kNone,
     "the built-in Administrator at a standard user's desktop whose shell ended: the browser and main "
     "downloader never get the administrator's token"},
    {kDefault, kNoShell, E, N, E, kOthers, kAnyUse, kNone,
     "a file the desktop's user can change, nobody to step down to: never our full token"},
    {kDefault, kOtherShell, N, E, E, kAdmins, kUserProgram, kShell,
     "the built-in Administrator at a standard user's desktop: the browser and main downloader get that user's rights"},
    {kDefault, kOtherShell, N, E, E, kOthers, kAnyUse, kShell,
     "a file the desktop's user can change runs with that user's rights"},
    {kDefault, kOtherShell, Y, E, E, kAdmins, kUserProgram, kNone,
     "another user's elevated shell is no step down from our rights"},
    {kDefault, kOtherShell, Y, E, E, kOthers, kAnyUse, kNone,
     "another user's elevated shell is no step down from our rights"},

    // The elevated half of a split token, no shell.
    {kFull, kNoShell, E, E, E, kAdmins, kAdminTask, kOwn,
     "an installer in a folder only administrators can change needs no desktop to be safe"},
    {kFull, kNoShell, E, Y, Y, kAdmins, kUserProgram, kUnelevated,
     "no shell (a café's own shell, Explorer restarting): our unelevated half runs the user's program"},
    {kFull, kNoShell, E, Y, Y, kOthers | kAdminsAndUs, kAnyUse, kUnelevated,
     "no shell: a file our user can change runs with our unelevated half, never the elevated one"},
    {kFull, kNoShell, E, Y, N, kAdmins, kUserProgram, kNone,
     "a user's program with nobody to step down to: not started"},
    {kFull, kNoShell, E, Y, N, kOthers | kAdminsAndUs, kAnyUse, kNone,
     "a user-writable file with nobody to step down to: not started"},
    {kFull, kNoShell, E, N, E, kAdminsAndUs, kAnyUse, kOwn,
     "over the shoulder, our own profile: only we could change it, the desktop's user cannot read it"},
    {kFull, kNoShell, E, N, E, kAdmins, kUserProgram, kNone,
     "over the shoulder, no shell: the desktop's user's program never gets the administrator's token"},
    {kFull, kNoShell, E, N, E, kOthers, kAnyUse, kNone,
     "over the shoulder, no shell: a file the desktop's user can change is not started"},

    // Split, our own user's shell.
    {kFull, kOurShell, E, E, E, kAdmins, kAdminTask, kOwn,
     "only administrators can change the file or plant beside it"},
    {kFull, kOurShell, N, E, E, kAdmins, kUserProgram, kShell,
     "UAC on: a user's program steps down to the user's own unelevated half"},
    {kFull, kOurShell, N, E, E, kOthers | kAdminsAndUs, kAnyUse, kShell,
     "UAC on: a file the user can change never runs elevated, planted DLLs beside it neither"},
    {kFull, kOurShell, Y, E, Y, kAdmins, kUserProgram, kUnelevated,
     "an Explorer restarted elevated hands out an elevated token: our unelevated half is taken instead"},
    {kFull, kOurShell, Y, E, Y, kOthers | kAdminsAndUs, kAnyUse, kUnelevated,
     "an elevated Explorer never lends its token to a file the user can change"},
    {kFull, kOurShell, Y, E, N, kAdmins, kUserProgram, kNone,
     "an elevated Explorer and no unelevated half: not started"},
    {kFull, kOurShell, Y, E, N, kOthers | kAdminsAndUs, kAnyUse, kNone,
     "an elevated Explorer and no unelevated half: not started"},

    // Split, over the shoulder: another user at the desktop.
    {kFull, kOtherShell, E, E, E, kAdminsAndUs, kAnyUse, kOwn,
     "our own profile: only we, an administrator, could change it, and the desktop's user cannot read it"},
    {kFull, kOtherShell, E, E, E, kAdmins, kAdminTask, kOwn,
     "only administrators can change the file or plant beside it"},
    {kFull, kOtherShell, N, E, E, kAdmins, kUserProgram, kShell,
     "the standard user at the desktop is the player and gets their own rights"},
    {kFull, kOtherShell, N, E, E, kOthers, kAnyUse, kShell,
     "the uninstaller in the user's folder runs as the desktop's user, never as the administrator"},
    {kFull, kOtherShell, Y, E, E, kAdmins, kUserProgram, kNone, "the desktop's user's elevated shell: not started"},
    {kFull, kOtherShell, Y, E, E, kOthers, kAnyUse, kNone, "the desktop's user's elevated shell: not started"},
};

bool InSet(unsigned set, unsigned index) { return (set >> index) & 1u; }

struct Combination {
  install::StartFacts facts;
  unsigned shell, folder, use;
  std::string Describe() const {
    return "own " + std::to_string(static_cast<int>(facts.own)) + ", shell " + std::to_string(shell) + ", elevated " +
           std::to_string(facts.shell.elevated) + ", desktop ours " + std::to_string(facts.desktopUserIsUs) +
           ", unelevated process " + std::to_string(facts.unelevatedProcessOfOurs) + ", folder " +
           std::to_string(folder) + ", use " + std::to_string(use);
  }
};

bool RowMatches(const Row& row, const Combination& c) {
  return row.own == c.facts.own && InSet(row.shell, c.shell) && Matches(row.shellElevated, c.facts.shell.elevated) &&
         Matches(row.desktopUserIsUs, c.facts.desktopUserIsUs) &&
         Matches(row.unelevatedProcessOfOurs, c.facts.unelevatedProcessOfOurs) && InSet(row.folder, c.folder) &&
         InSet(row.use, c.use);
}

// Calls `check` with every combination of the facts.
template <typename Check>
void ForEveryCombination(Check check) {
  for (TokenElevation own : {kDefault, kFull, kLimited}) {
    for (unsigned shell = 0; shell < 3; ++shell) {
      for (bool elevated : {false, true}) {
        if (shell == 0 && elevated) continue;  // no shell, no token to judge
        for (bool desktopOurs : {false, true}) {
          if (shell != 0 && desktopOurs != (shell == 1)) continue;  // with a shell, its user is the desktop's
          for (bool unelevated : {false, true}) {
            for (unsigned folder = 0; folder < 3; ++folder) {
              for (unsigned use = 0; use < 2; ++use) {
                Combination c{{}, shell, folder, use};
                c.facts.own = own;
                c.facts.shell = {shell != 0, shell == 1, elevated};
                c.facts.desktopUserIsUs = desktopOurs;
                c.facts.unelevatedProcessOfOurs = unelevated;
                c.facts.folder = static_cast<FolderWriters>(folder);
                c.facts.use = use == 0 ? ProgramUse::kAdminTask : ProgramUse::kUserProgram;
                check(c);
              }
            }
          }
        }
      }
    }
  }
}

// The folder enum's order is the sets' bit order.
static_assert(static_cast<int>(FolderWriters::kOthers) == 0 && static_cast<int>(FolderWriters::kAdministrators) == 1 &&
              static_cast<int>(FolderWriters::kAdministratorsAndUs) == 2);

// Every combination of the facts meets exactly one row, and the choice is that row's.
TEST(StartRights, EveryCombinationMeetsOneRowOfTheRule) {
  ForEveryCombination([](const Combination& c) {
    const Row* found = nullptr;
    for (const Row& row : kRows) {
      if (!RowMatches(row, c)) continue;
      EXPECT_EQ(found, nullptr) << c.Describe() << ": two rows";
      found = &row;
    }
    ASSERT_NE(found, nullptr) << c.Describe() << ": no row";
    const install::RightsChoice choice = install::ChooseStartRights(c.facts);
    EXPECT_EQ(choice.rights, found->rights) << c.Describe() << " (" << found->whySafe << ")";
    EXPECT_EQ(std::string(choice.reason).empty(), found->rights != kNone) << c.Describe();
  });
}

// The outcomes that matter most, over every combination: a file the desktop's user can
// change never runs with our rights while we hold more than that user does, and the shell
// never starts an admin task, which it would elevate in the user's folder and not let us wait for.
TEST(StartRights, NothingTheUserCanChangeRunsAboveTheUserAndNoAdminTaskGoesToTheShell) {
  ForEveryCombination([](const Combination& c) {
    const install::RightsChoice choice = install::ChooseStartRights(c.facts);
    const bool aboveTheUser = c.facts.own == kFull || (c.facts.own == kDefault && !c.facts.desktopUserIsUs) ||
                              (c.facts.own == kDefault && c.facts.shell.found && !c.facts.shell.sameUser);
    if (aboveTheUser && c.facts.folder == FolderWriters::kOthers) {
      EXPECT_NE(choice.rights, kOwn) << c.Describe();
    }
    EXPECT_EQ(choice.shellMayStart, choice.rights == kShell && c.facts.use == ProgramUse::kUserProgram) << c.Describe();
  });
}

// The uninstaller in the user's folder, started with the shell's token, asks to be
// elevated (740): it is not started at all, where the main downloader would be handed to
// the shell, which asks the user.
TEST(StartRights, AnAdminTaskThatAsksForElevationIsNeverHandedToTheShell) {
  for (uint32_t error : {740u, 1058u, 1062u}) {
    install::StartFacts facts;
    facts.own = kFull;
    facts.shell = {true, true, false};
    facts.use = ProgramUse::kAdminTask;
    const install::RightsChoice uninstaller = install::ChooseStartRights(facts);
    ASSERT_EQ(uninstaller.rights, kShell);
    EXPECT_FALSE(install::ShellStartsInstead(uninstaller, error)) << error;
    facts.use = ProgramUse::kUserProgram;
    EXPECT_TRUE(install::ShellStartsInstead(install::ChooseStartRights(facts), error)) << error;
  }
  // Not with another token than the shell's, nor after a failure of the program's own.
  EXPECT_FALSE(install::ShellStartsInstead({kUnelevated, "", true}, 740));
  EXPECT_FALSE(install::ShellStartsInstead({kShell, "", true}, 2));
}

TEST(StartRights, OnlyRefusalsOfTheStartItselfGoToTheShellOrDropThePolicy) {
  // Each code leads to one of the two fallbacks or to neither, so no case has both flags set.
  struct Case {
    uint32_t error;
    bool throughShell;
    bool withoutPolicy;
  } cases[] = {
      {1058, true, false},   // the secondary logon service is switched off
      {1062, true, false},   // ... or not running
      {740, true, false},    // the program asks to be elevated: the shell asks the user
      {87, false, true},     // the system does not know the image load policy
      {50, false, true},     // ... or does not support it
      {2, false, false},     // no such file
      {5, false, false},     // access denied: the user cannot reach the copy
      {193, false, false},   // not a program for this system
      {6, false, false},     // a bad handle
      {1314, false, false},  // a privilege not held
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install::ShellMayStartInstead(c.error), c.throughShell) << c.error;
    EXPECT_EQ(install::MayStartWithoutImageLoadPolicy(c.error), c.withoutPolicy) << c.error;
  }
}

}  // namespace
