/*
 * Checks which rights a program is started with by holding ChooseStartRights against a table
 * written out by hand. The main test walks the combinations of token, shell, folder and task,
 * finds the table row that fits, and requires that exactly one row fits and that the function's
 * answer agrees with it. A second test states the most important outcome without the table, so a
 * wrong row cannot hide a wrong answer there. A third pins which error codes allow a start through
 * the shell or without the image load policy.
 */
#include "install/start_rights.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using install::ProgramUse;
using install::StartRights;
using install::TokenElevation;

enum class Shell { kNone, kSameUser, kOtherUser };
enum class Any { kNo, kYes, kEither };

// For kYes and kNo the inner comparison turns the wanted value into a bool first: Matches(kNo,
// false) compares false with false and holds.
bool Matches(Any want, bool value) { return want == Any::kEither || (want == Any::kYes) == value; }

// One row of the rule, with "either" where a fact does not change the outcome.
struct Row {
  TokenElevation own;
  Shell shell;
  // Rows without a shell say kNo, the one value the loop tries for them.
  Any shellElevated;
  Any folderAdminOnly;
  Any adminTask;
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

// Row order has no meaning, so rows may neither overlap nor leave a gap. For kFull with kSameUser,
// three rows share the four folder and task pairs: Y,Y gives kOwn, Y,N gives kShellToken, and N,E
// covers the last two. Changing one of them to E means taking those pairs out of its neighbours.
const Row kRows[] = {
    {kLimited, Shell::kNone, N, E, E, StartRights::kOwn, "we hold no rights above any user's"},
    {kLimited, Shell::kSameUser, E, E, E, StartRights::kOwn, "we hold no rights above any user's"},
    {kLimited, Shell::kOtherUser, E, E, E, StartRights::kOwn, "we hold no rights above any user's"},
    {kDefault, Shell::kNone, N, E, E, StartRights::kOwn,
     "not split and no shell (UAC off, Wine): every process of our user, who owns the folder, has these rights"},
    {kDefault, Shell::kSameUser, E, E, E, StartRights::kOwn,
     "not split: the shell's token is ours with the same rights, nothing to step down to"},
    {kDefault, Shell::kOtherUser, E, Y, Y, StartRights::kOwn,
     "an installer in a folder only administrators can change: none but an administrator chose what runs"},
    {kDefault, Shell::kOtherUser, E, Y, N, StartRights::kShellToken,
     "the built-in Administrator at a standard user's desktop: the browser and main downloader get that user's rights"},
    {kDefault, Shell::kOtherUser, E, N, E, StartRights::kShellToken,
     "a file the desktop's user can change runs with that user's rights"},
    {kFull, Shell::kNone, N, Y, Y, StartRights::kOwn,
     "an installer in a folder only administrators can change needs no desktop to be safe"},
    {kFull, Shell::kNone, N, Y, N, StartRights::kNone, "a user's program with nobody to step down to: not started"},
    {kFull, Shell::kNone, N, N, E, StartRights::kNone, "a user-writable file with nobody to step down to: not started"},
    {kFull, Shell::kSameUser, E, Y, Y, StartRights::kOwn, "only administrators can change the file or plant beside it"},
    {kFull, Shell::kSameUser, E, Y, N, StartRights::kShellToken,
     "UAC on: a user's program steps down to the user's own unelevated half"},
    {kFull, Shell::kSameUser, E, N, E, StartRights::kShellToken,
     "UAC on: a file the user can change never runs elevated, planted DLLs beside it neither"},
    {kFull, Shell::kOtherUser, E, Y, Y, StartRights::kOwn, "only administrators can change the file or plant beside it"},
    {kFull, Shell::kOtherUser, E, Y, N, StartRights::kShellToken,
     "over the shoulder: the standard user at the desktop is the player and gets their own rights"},
    {kFull, Shell::kOtherUser, E, N, E, StartRights::kShellToken,
     "over the shoulder: the uninstaller in the user's folder runs as the desktop's user, never as the administrator"},
};

// Token and shell must be equal, as they have no "either" value; only the three yes/no facts can
// be left open.
bool RowMatches(const Row& row, TokenElevation own, Shell shell, bool elevated, bool adminOnly, bool adminTask) {
  return row.own == own && row.shell == shell && Matches(row.shellElevated, elevated) &&
         Matches(row.folderAdminOnly, adminOnly) && Matches(row.adminTask, adminTask);
}

// Every combination of the facts meets exactly one row, and the choice is that row's.
TEST(StartRights, EveryCombinationMeetsOneRowOfTheRule) {
  // 3 tokens, 5 shell states (none, or one of two users, elevated or not) and 4 folder and task
  // pairs make 60 combinations.
  for (TokenElevation own : {kDefault, kFull, kLimited}) {
    for (Shell shell : {Shell::kNone, Shell::kSameUser, Shell::kOtherUser}) {
      for (bool elevated : {false, true}) {
        if (shell == Shell::kNone && elevated) continue;  // no shell, no token to judge
        for (bool adminOnly : {false, true}) {
          for (bool adminTask : {false, true}) {
            install::StartFacts facts;
            facts.own = own;
            // In order: a shell exists, it belongs to our user, it is elevated. Without a shell
            // all three are false, and the first flag alone tells that from another user's
            // unelevated shell.
            facts.shell = {shell != Shell::kNone, shell == Shell::kSameUser, elevated};
            facts.folderAdminOnly = adminOnly;
            facts.use = adminTask ? ProgramUse::kAdminTask : ProgramUse::kUserProgram;
            // Names the combination in failure messages, with enumerators as numbers: shell 2 is
            // kOtherUser.
            const std::string at = "own " + std::to_string(static_cast<int>(own)) + ", shell " +
                                   std::to_string(static_cast<int>(shell)) + ", elevated " +
                                   std::to_string(elevated) + ", admin-only " + std::to_string(adminOnly) +
                                   ", admin task " + std::to_string(adminTask);
            const Row* found = nullptr;
            for (const Row& row : kRows) {
              if (!RowMatches(row, own, shell, elevated, adminOnly, adminTask)) continue;
              // The search goes on after a hit so that an overlapping row is noticed. EXPECT lets
              // it continue, and the later row then replaces the earlier one in found.
              EXPECT_EQ(found, nullptr) << at << ": two rows";
              found = &row;
            }
            // ASSERT ends the test here because the checks below read through found.
            ASSERT_NE(found, nullptr) << at << ": no row";
            const install::RightsChoice choice = install::ChooseStartRights(facts);
            EXPECT_EQ(choice.rights, found->rights) << at << " (" << found->whySafe << ")";
            // The reason text belongs to refusals alone; kOwn and kShellToken must leave it empty.
            EXPECT_EQ(std::string(choice.reason), found->rights == StartRights::kNone ? "no desktop shell" : "")
                << at;
          }
        }
      }
    }
  }
}

// The one outcome that matters most: a file the desktop's user can change never runs with
// our rights while we hold more than that user's shell does.
TEST(StartRights, AUserWritableFileNeverRunsWithOurElevatedHalf) {
  for (Shell shell : {Shell::kNone, Shell::kSameUser, Shell::kOtherUser}) {
    for (ProgramUse use : {ProgramUse::kAdminTask, ProgramUse::kUserProgram}) {
      // folderAdminOnly keeps its default, which has to mean a folder the user can write to: with
      // true, the table gives kOwn for an admin task.
      install::StartFacts facts;
      facts.own = kFull;
      facts.shell = {shell != Shell::kNone, shell == Shell::kSameUser, false};
      facts.use = use;
      // Both other outcomes pass, since the table refuses the start without a shell and uses the
      // shell's token with one.
      EXPECT_NE(install::ChooseStartRights(facts).rights, StartRights::kOwn);
    }
  }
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
