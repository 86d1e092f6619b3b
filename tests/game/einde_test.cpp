/*
 * Sets up a round that is already over, lost or won, and runs einde on it with scripted keys.
 * After a loss einde settles flags and points, waits while the player looks at the field, and in a
 * standard game asks a name, writes the score list and offers another game; a practice game stops
 * after the look. After a win it adds points, keeps the round's duration for the next level and
 * waits for no key. The tests read the outcome from the game's fields, the clock, the speaker log,
 * the score files and the keys left unread.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../scores/lists.hpp"
#include "rig.hpp"

namespace {

using platform::headless::SpeakerEvent;
using test::list_file;
using test::make_rig;
using test::Rig;

// What until_exit gives when the call came back by itself. It differs from -1, the script running
// out, and from the exit statuses 0 and 1, so a wait for a key that was not scripted fails the
// test.
constexpr int kReturned = -2;

// A standard field of 16 x 8 on the easy setting as the loss display leaves it: every cell's
// covered bit turned over, so the mines still covered read 9 (25 with a flag) and the one hit
// reads 41.
void lost_round(Rig& r) {
  auto& g = r.g;
  g.Nx = 16;
  g.Ny = 8;
  g.Deel = 8;
  g.Nm = 16;
  g.Eigen = 0;
  g.Dood = 1;
  g.np = 5;
  std::strcpy(g.driverpad, "/game");
  // The whole array is cleared, not just 16 x 8, so the cells set below are the only ones that are
  // not 0.
  for (auto& column : g.veld)
    for (auto& c : column) c = 0;
  g.veld[0][0] = 25;    // a flagged mine
  g.veld[1][0] = 25;    // another
  g.veld[2][0] = 9;     // a mine without a flag
  g.veld[3][0] = 41;    // the mine the player uncovered
  g.veld[4][0] = 0x11;  // a flag on a covered cell without a mine
  g.veld[5][0] = 0x22;  // an uncovered 2
  g.veld[6][0] = 0x01;  // a covered 1
  // A mine in the far corner, which shows that the whole field is gone through.
  g.veld[15][7] = 9;
}

// einde turns the covered bit, 32, back and gives each covered mine a flag, 16: 9 becomes 9 + 16 +
// 32 = 57, and a flagged 25 becomes 57 too. The mine that was hit goes from 41 to 9 and gets no
// flag. Only the two flags the player set on mines score, so np goes from 5 to 7; the flag on a
// cell without a mine earns nothing.
TEST(EndOfLostRound, FlaggedMinesScoreAndTheOtherMinesGetFlags) {
  auto r = make_rig();
  lost_round(*r);
  // A practice game, so the call returns after the look without asking for a name or another game.
  r->g.Eigen = 1;
  r->m.key(1000, 'x');
  ASSERT_EQ(r->until_exit([&] { EXPECT_EQ(r->g.einde(), 0); }), kReturned);
  EXPECT_EQ(r->g.np, 7);
  const struct {
    int col, row;
    uint8_t cell;
  } cells[] = {
      {0, 0, 57},   {1, 0, 57},   {2, 0, 57},   {15, 7, 57},  // covered and flagged
      {3, 0, 9},                                              // uncovered, no flag
      {4, 0, 0x31}, {5, 0, 0x02}, {6, 0, 0x21}, {7, 0, 0x20},
  };
  for (const auto& c : cells) EXPECT_EQ(r->g.veld[c.col][c.row], c.cell) << c.col << "," << c.row;
}

// Two flagged mines would bring 32766 to 32768, one more than a 16-bit count holds; it must stop
// at 32767 and not turn negative.
TEST(EndOfLostRound, FlagPointsStopAtTheTopOfTheCount) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->g.np = 32766;
  r->m.key(1000, 'x');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->g.np, 32767);
}

TEST(EndOfLostRound, KeysTypedDuringTheRoundDoNotEndTheWait) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->g.x = 3;
  r->g.y = 0;
  // Both keys are in the buffer before the wait starts and must be thrown away: the q would end
  // the look at 0 ms, and the Tab would move the cursor.
  r->m.key(0, 9);
  r->m.key(0, 'q');
  r->m.key(4000, 'x');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->m.clock_ms(), 4000);
  EXPECT_EQ(r->g.x, 3) << "the Tab typed before the end showed no picture";
}

// The window's first column is Ndx + dx = 4 - 2 = 2 and its first row 3 + 1 = 4. Its middle lies 8
// columns and 4 rows further, at (10, 8). The second Tab must give the same place.
TEST(EndOfLostRound, TabAsOftenAsAskedPutsTheCursorInTheMiddleOfTheWindow) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->g.Nx = 24;  // the second level: the window is off centre
  r->g.Ny = 14;
  r->g.Ndx = 4;
  r->g.Ndy = 3;
  r->g.dx = -2;
  r->g.dy = 1;
  r->g.x = 0;
  r->g.y = 0;
  r->m.picture_possible = false;  // the text screen comes back and the look goes on
  r->m.key(1000, 9);
  r->m.key(2000, 9);
  r->m.key(3000, 'x');
  r->m.key(4000, 'y');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->g.x, 10);
  EXPECT_EQ(r->g.y, 8);
  EXPECT_EQ(r->m.clock_ms(), 3000);
  EXPECT_EQ(r->pc.getch(), 'y') << "the key after the one that ended the look is left";
}

TEST(EndOfLostRound, LineIsClearedFromColumnTwentyAndTheNameAskedThere) {
  auto r = make_rig();
  lost_round(*r);
  r->pc.textcolor(9);
  r->pc.gotoxy(1, 25);
  r->pc.cprintf("Standaard  Niveau 1 Vlag: 3   Vak: 40  Punten: 5   Tijd: 12");
  r->m.key(1000, 'x');
  // The script ends while the name is awaited.
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), -1);
  EXPECT_EQ(r->text(25, 1, 19), "Standaard  Niveau 1");
  EXPECT_EQ(r->text(25, 20, 33), "Geef je naam: ");
  EXPECT_EQ(r->colours(25, 20, 33), "99999999999999");
  EXPECT_EQ(r->text(25, 34, 79), std::string(46, ' '));
}

// Deel picks the list: 8 writes Gorvel.sc1 and 6 writes Gorvel.sc2, and the other file must not
// appear. The score is the 5 points of the round plus 2 for the flagged mines.
TEST(EndOfLostRound, AStandardGameGoesToTheListOfItsDifficulty) {
  struct {
    int16_t deel;
    const char* file;
    const char* other;
  } cases[] = {{8, "/game/Gorvel.sc1", "/game/Gorvel.sc2"},
               {6, "/game/Gorvel.sc2", "/game/Gorvel.sc1"}};
  for (const auto& c : cases) {
    auto r = make_rig();
    lost_round(*r);
    r->g.Deel = c.deel;
    r->m.key(1000, 'x');
    r->m.line(2000, "Anna");
    r->m.key(3000, 'j');
    ASSERT_EQ(r->until_exit([&] { EXPECT_EQ(r->g.einde(), 0); }), kReturned) << c.deel;
    EXPECT_EQ(r->files.files[c.file], list_file({{"Anna", 7}})) << c.deel;
    EXPECT_EQ(r->files.files.count(c.other), 0u) << c.deel;
    EXPECT_STREQ(r->g.driverpad, "/game") << "the program's folder, for the graphics driver";
    EXPECT_EQ(r->text(1, 10, 32), " 1│ Anna              7");
  }
}

// An arrow arrives as 0 and 72. Both must be read when the look ends, or the 72 would be typed as
// an H in front of the name.
TEST(EndOfLostRound, AnArrowThatEndsTheLookTypesNothingIntoTheName) {
  auto r = make_rig();
  lost_round(*r);
  r->m.extended(1000, 72);
  r->m.line(2000, "Anna");
  r->m.key(3000, 'j');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->files.files["/game/Gorvel.sc1"], list_file({{"Anna", 7}}));
}

TEST(EndOfLostRound, DecliningAnotherGameEndsTheProgram) {
  auto r = make_rig();
  lost_round(*r);
  r->m.key(1000, 'x');
  r->m.line(2000, "Anna");
  r->m.key(3000, 'n');
  EXPECT_EQ(r->until_exit([&] { r->g.einde(); }), 0);
}

TEST(EndOfLostRound, APracticeGameIsNotScored) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->m.key(1000, 'x');
  r->m.key(2000, 'j');
  ASSERT_EQ(r->until_exit([&] { EXPECT_EQ(r->g.einde(), 0); }), kReturned);
  EXPECT_EQ(r->g.np, 7) << "its points are shown all the same";
  EXPECT_TRUE(r->files.files.empty());
  EXPECT_EQ(r->text(25, 20, 79), std::string(60, ' ')) << "no name is asked";
  // The clock stops at the key that ended the look, so nothing waited for the j at 2000.
  EXPECT_EQ(r->m.clock_ms(), 1000);
  EXPECT_EQ(r->pc.getch(), 'j') << "no replay question took the next key";
}

TEST(EndOfLostRound, AToneStillSoundingStopsWhenTheRoundIsOver) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->pc.sound(880);
  r->m.key(3000, 'x');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  ASSERT_FALSE(r->m.speaker_log.empty());
  EXPECT_EQ(r->m.speaker_log.front(), (SpeakerEvent{SpeakerEvent::kTone, 880, 0}));
  EXPECT_EQ(r->m.speaker_log.back(), (SpeakerEvent{SpeakerEvent::kOff, 0, 3000}));
  for (const auto& e : r->m.speaker_log) {
    if (e.at_ms < 3000) {
      EXPECT_NE(e.kind, SpeakerEvent::kOff) << "the tone sounds through the wait";
    }
  }
}

// Every mine scores one point, with the sum held at 32767: 32760 + 16 would be 32776. The duration
// is the present tick less klok, 1010 - 100 = 910, and takes the place of the old 500. No key is
// scripted, so any wait would end in -1.
TEST(EndOfWonRound, MinesScoreAndTheRoundsDurationIsCredited) {
  struct {
    int16_t np, nm;
    int16_t want;
  } cases[] = {{0, 16, 16}, {10, 42, 52}, {32760, 16, 32767}, {32767, 3200, 32767}};
  for (const auto& c : cases) {
    auto r = make_rig();
    auto& g = r->g;
    g.Dood = 0;
    g.np = c.np;
    g.Nm = c.nm;
    g.klok = 100;
    g.over = 500;
    r->m.set_clock_ms(55495);  // tick 1010: the round took 910 ticks, 50 seconds
    ASSERT_EQ(r->until_exit([&] { EXPECT_EQ(g.einde(), 0); }), kReturned) << "no key is waited for";
    EXPECT_EQ(g.np, c.want);
    EXPECT_EQ(g.over, 910) << "the round's own duration, not added to the last";
    EXPECT_EQ(g.Dood, 0);
    EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kOff);
    EXPECT_TRUE(r->files.files.empty());
  }
}

// The key that closes a picture does not end the look, so the second Tab still works and only the
// x at 5000 does. The unflagged mine in column 2 is already red, so the flags are set before the
// first picture.
TEST(EndOfLostRound, TabTwiceShowsTheWholeFieldWithEveryMineFlaggedEachTime) {
  auto r = make_rig();
  lost_round(*r);
  r->g.Eigen = 1;
  r->m.key(1000, 9);
  r->m.key(2000, ' ');  // closes the picture
  r->m.key(3000, 9);
  r->m.key(4000, ' ');
  r->m.key(5000, 'x');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->m.pictures_shown, 2);
  EXPECT_EQ(r->m.clock_ms(), 5000);
  // 40-pixel squares from (0, 80): flags red, the mine that was hit green.
  const auto& px = r->pc.frame().px;
  const struct {
    int col;
    int colour;
  } squares[] = {{0, 4}, {2, 4}, {3, 2}, {4, 4}, {5, 2}, {6, 1}};
  // Pixel row 100 is 20 below the top of the first row of squares, and col * 40 + 20 is the middle
  // of a square across.
  for (const auto& s : squares) EXPECT_EQ(px[100][s.col * 40 + 20], s.colour) << s.col;
}

// The picture takes the 0 of the arrow and the 72 left over ends the look, so no further key is
// needed and the name starts clean.
TEST(EndOfLostRound, AnArrowClosingThePictureEndsTheLookWithItsScanCode) {
  auto r = make_rig();
  lost_round(*r);
  r->m.key(1000, 9);
  r->m.extended(2000, 72);
  r->m.line(3000, "Anna");
  r->m.key(4000, 'j');
  ASSERT_EQ(r->until_exit([&] { r->g.einde(); }), kReturned);
  EXPECT_EQ(r->m.pictures_shown, 1);
  EXPECT_EQ(r->files.files["/game/Gorvel.sc1"], list_file({{"Anna", 7}}));
}

// The calls follow the game's own order: einde stores the 910 ticks, plus_waarden goes to the next
// level, and begin_veld and tijd then use both. The second level is 24 x 14, or 336 cells, and 336
// / 8 gives the 42 mines.
TEST(EndOfWonRound, ALevelWonAfterFiftySecondsGivesTheNextFiftySecondsMore) {
  auto r = make_rig();
  auto& g = r->g;
  g.Nx = 16;
  g.Ny = 8;
  g.Deel = 8;
  g.Nm = 16;
  g.Dood = 0;
  g.klok = 0;
  r->m.set_clock_ms(50000);  // 910 ticks
  g.einde();
  g.plus_waarden();
  g.begin_veld();
  g.tijd();
  EXPECT_EQ(g.Nm, 42);
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 228 ") << "178 seconds and the 50 the last level took";
}

}  // namespace
