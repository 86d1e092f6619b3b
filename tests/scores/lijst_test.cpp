/*
 * Plays the end of a game against score lists held in memory and checks the screen, the way the
 * call ends and the file left behind. Each test makes a rig, puts a list in its files, scripts the
 * keys with their times and runs scorelijst through until_exit, which tells a return to the caller
 * from an exit with a status. The script has to be complete before the call, because the call runs
 * to its end in one go. Where the clock is checked afterwards, it shows which key was the last one
 * waited for.
 */
#include <gtest/gtest.h>

#include <string>

#include "lists.hpp"
#include "rig.hpp"

namespace {

using test::list_file;
using test::make_rig;

constexpr const char* kFile = "/game/Gorvel.sc1";
const std::string kBlank(80, ' ');

// Returned to the caller: another game follows.
constexpr int kReturned = -2;

// The scores fall by 100 from 2500 to 100, so a new 450 lands between place 21 with 500 and the
// old place 22 with 400.
std::vector<std::pair<std::string, int>> list_of_25() {
  std::vector<std::pair<std::string, int>> l;
  for (int k = 0; k < 25; ++k) l.emplace_back("Speler " + std::to_string(k + 1), 2500 - 100 * k);
  return l;
}

TEST(ScoreList, ShowsTwoColumnsWithTheNewEntryInLightGreen) {
  auto r = make_rig();
  r->files.files[kFile] = list_file(list_of_25());
  r->m.line(0, "Nieuw");
  r->m.key(1000, 'j');
  ASSERT_EQ(r->until_exit([&] { r->g.scorelijst(450, 1, kFile); }), kReturned);

  // Places 1-20 from column 10, 21-40 from column 40; the new 22nd place is in the right-hand
  // column, in row 2.
  const char* rows[] = {
      " 1│ Speler 1       2500       21│ Speler 21       500",
      " 2│ Speler 2       2400       22│ Nieuw           450",
      " 3│ Speler 3       2300       23│ Speler 22       400",
      " 4│ Speler 4       2200       24│ Speler 23       300",
      " 5│ Speler 5       2100       25│ Speler 24       200",
      " 6│ Speler 6       2000       26│ Speler 25       100",
      " 7│ Speler 7       1900",
      " 8│ Speler 8       1800",
      " 9│ Speler 9       1700",
      "10│ Speler 10      1600",
      "11│ Speler 11      1500",
      "12│ Speler 12      1400",
      "13│ Speler 13      1300",
      "14│ Speler 14      1200",
      "15│ Speler 15      1100",
      "16│ Speler 16      1000",
      "17│ Speler 17       900",
      "18│ Speler 18       800",
      "19│ Speler 19       700",
      "20│ Speler 20       600",
  };
  for (int row = 1; row <= 20; ++row) {
    // Rows 1 to 6 also carry places 21 to 26, so their text runs on to column 62. The left-hand
    // entry alone takes 23 columns, from 10 to 32.
    int end = row <= 6 ? 62 : 32;
    EXPECT_EQ(r->text(row, 1, 9), std::string(9, ' ')) << "row " << row;
    EXPECT_EQ(r->text(row, 10, end), rows[row - 1]) << "row " << row;
    EXPECT_EQ(r->text(row, end + 1, 80), std::string(80 - end, ' ')) << "row " << row;
    std::string colours = std::string(80, 'e');
    // Screen columns count from 1 and the string from 0, so offset 39 is column 40, and 23
    // characters reach column 62: the whole right-hand entry and nothing of place 2 beside it.
    if (row == 2) colours.replace(39, 23, std::string(23, 'a'));
    EXPECT_EQ(r->colours(row), colours) << "row " << row;
  }
  EXPECT_EQ(r->text(21), kBlank);
  EXPECT_EQ(r->text(22), kBlank);
  EXPECT_EQ(r->text(23, 30, 50), "Nog een keer? (j/n): ");
  EXPECT_EQ(r->colours(23, 30, 50), std::string(21, 'e'));
}

TEST(ScoreList, AScoreThatStaysOutShowsTheListUnmarked) {
  auto r = make_rig();
  r->files.files[kFile] = list_file({{"Piet", 50}, {"Kees", 20}, {"Joop", 10}});
  // Only the answer to the question is scripted: a score of 0 is not asked for a name, although
  // the list has room.
  r->m.key(1000, 'j');
  ASSERT_EQ(r->until_exit([&] { r->g.scorelijst(0, 1, kFile); }), kReturned);
  EXPECT_EQ(r->text(1, 10, 32), " 1│ Piet             50");
  EXPECT_EQ(r->text(3, 10, 32), " 3│ Joop             10");
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(r->colours(row), std::string(80, 'e'));
  EXPECT_EQ(r->text(4), kBlank);
  EXPECT_EQ(r->text(22), kBlank) << "the message of a score that stays out is cleared at once";
}

TEST(ScoreList, AnEmptyFileAndNoPointsShowOnlyTheQuestion) {
  auto r = make_rig();
  r->files.files[kFile] = {};
  r->m.key(1000, 'j');
  ASSERT_EQ(r->until_exit([&] { r->g.scorelijst(0, 1, kFile); }), kReturned);
  for (int row = 1; row <= 25; ++row)
    if (row != 23) {
      EXPECT_EQ(r->text(row), kBlank) << "row " << row;
    }
  EXPECT_EQ(r->text(23), std::string(29, ' ') + "Nog een keer? (j/n): " + std::string(30, ' '));
  // No points must add no record, even to a list with every place free.
  EXPECT_TRUE(r->files.files[kFile].empty());
}

// An extended key's code is judged as if it were a character: 82 is 'R', 83 is 'S' and 72 is 'H'.
// So Insert starts another game, Delete stops and Up arrow does nothing. A result of 0 is the
// program's exit status, as opposed to kReturned.
TEST(ReplayPrompt, KeysAnswerInEitherCaseAndAsScanCodes) {
  struct Key {
    bool extended;
    uint8_t code;
  };
  struct {
    const char* what;
    std::vector<Key> keys;
    int result;
  } cases[] = {
      {"j", {{false, 'j'}}, kReturned},
      {"J", {{false, 'J'}}, kReturned},
      {"r", {{false, 'r'}}, kReturned},
      {"R", {{false, 'R'}}, kReturned},
      {"n", {{false, 'n'}}, 0},
      {"N", {{false, 'N'}}, 0},
      {"s", {{false, 's'}}, 0},
      {"S", {{false, 'S'}}, 0},
      {"Insert is R", {{true, 82}}, kReturned},
      {"Delete is S", {{true, 83}}, 0},
      {"other keys are ignored", {{false, 'x'}, {false, 13}, {true, 72}, {false, 'n'}}, 0},
      {"Up arrow is H: ignored", {{true, 72}, {false, 'j'}}, kReturned},
  };
  for (const auto& c : cases) {
    auto r = make_rig();
    r->files.files[kFile] = {};
    // Keys come 100 ms apart and t ends 100 past the last one. The row with four keys leaves t at
    // 1400, so the clock must stand at 1300; a key wrongly taken as the answer would stop it
    // earlier.
    int64_t t = 1000;
    for (const Key& k : c.keys) {
      if (k.extended)
        r->m.extended(t, k.code);
      else
        r->m.key(t, k.code);
      t += 100;
    }
    EXPECT_EQ(r->until_exit([&] { r->g.scorelijst(0, 1, kFile); }), c.result) << c.what;
    EXPECT_EQ(r->m.clock_ms(), t - 100) << c.what << ": answered by the last key";
    EXPECT_EQ(r->text(23, 30, 51), "Nog een keer? (j/n):  ") << c.what;
  }
}

TEST(ReplayPrompt, KeysPressedBeforeTheQuestionAreDiscarded) {
  auto r = make_rig();
  r->files.files[kFile] = {};
  // Either of these would end the program with status 0 if it still counted when the question
  // appears. The return, and a clock at 2000, show that the later j gave the answer.
  r->m.key(0, 'n');
  r->m.key(0, 's');
  r->m.key(2000, 'j');
  EXPECT_EQ(r->until_exit([&] { r->g.scorelijst(0, 1, kFile); }), kReturned);
  EXPECT_EQ(r->m.clock_ms(), 2000);
}

TEST(ScoreList, AListThatCannotBeReadOrWrittenIsReportedAndLeftAsItWas) {
  struct {
    const char* what;
    bool fail_writes;
    bool fail_first_read;  // the list cannot be read when the game ends: no name is asked
    bool fail_fresh_read;  // it can be read then, but no longer once the name is typed
  } cases[] = {{"it cannot be written", true, false, false},
               {"it cannot be read", false, true, false},
               {"it cannot be read again", false, false, true}};
  const auto full = list_file(test::full_list(100));  // 100 down to 61: 80 would enter
  for (const auto& c : cases) {
    auto r = make_rig();
    r->files.files[kFile] = full;
    r->files.fail_writes = c.fail_writes;
    r->files.fail_reads = c.fail_first_read;
    // The hook turns failure on only once a read has gone through, so the read at the end of the
    // game succeeds and the next one, after the name is typed, fails.
    if (c.fail_fresh_read)
      r->files.after_read = [&](const std::string&) { r->files.fail_reads = true; };
    if (!c.fail_first_read) r->m.line(0, "Anna");
    r->m.key(1000, 'x');
    // This key is meant to be left over. If the question were put after all, the n would answer it
    // and the result would be 0 instead of kReturned.
    r->m.key(2000, 'n');
    ASSERT_EQ(r->until_exit([&] { r->g.scorelijst(80, 1, kFile); }), kReturned) << c.what;
    EXPECT_EQ(r->text(1), "Kan lijst niet wegschrijven" + std::string(53, ' ')) << c.what;
    for (int row = 2; row <= 25; ++row)
      EXPECT_EQ(r->text(row), kBlank) << c.what << ", row " << row;
    EXPECT_EQ(r->m.clock_ms(), 1000) << c.what << ": one key, then back to the game";
    EXPECT_EQ(r->files.files[kFile], full) << c.what;
  }
}

}  // namespace
