/*
 * Plays scripted keys into a headless machine and checks what beweeg and ronde make of them: the
 * cursor, the window, the flags, the cells and the text and colours on the screen. A test builds a
 * field in a rig, queues its keys and then makes the call. beweeg gives 1 when the player goes on
 * choosing and 0 when the uncover step is due, while Esc leaves the program. A cell takes 5
 * columns by 3 rows, so with the window at the field's top left, cell (x, y) starts at column 5x +
 * 1 and row 3y + 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/field.hpp"

namespace {

using game::DICHT;
using game::VLAG;
using platform::headless::SpeakerEvent;

// A covered practice field of nx x ny with the cursor at (cx, cy) and the window at (wdx, wdy).
void covered_field(test::Rig& r, int nx, int ny, int cx, int cy, int wdx = 0, int wdy = 0) {
  auto& g = r.g;
  test::practice_size(g, nx, ny);
  // A fixed seed, so the field is the same on each run.
  r.pc.srand(11);
  g.begin_veld();
  // Cursor and window are set before nieuw_scherm draws; set after it, the screen would not show
  // the state the test starts from.
  g.x = static_cast<game::int16>(cx);
  g.y = static_cast<game::int16>(cy);
  g.dx = static_cast<game::int16>(wdx);
  g.dy = static_cast<game::int16>(wdy);
  g.nieuw_scherm();
}

using test::board;

// The board as a full redraw shows it with the rig's state.
std::string redrawn(const test::Rig& r) {
  // A second rig does the drawing, so the screen under test and its queued keys stay as they are.
  // A cell or frame that a move failed to draw again then shows as a difference between the two
  // boards.
  auto fresh = test::make_rig();
  auto& f = fresh->g;
  const auto& g = r.g;
  std::memcpy(f.veld, g.veld, sizeof f.veld);
  f.Nx = g.Nx, f.Ny = g.Ny, f.Ndx = g.Ndx, f.Ndy = g.Ndy, f.dx = g.dx, f.dy = g.dy;
  f.x = g.x, f.y = g.y, f.Eigen = g.Eigen, f.Deel = g.Deel;
  fresh->pc.textcolor(0);
  fresh->pc.clrscr();
  f.nieuw_scherm();
  return board(*fresh);
}

// One key as the program reads it: a plain character, or, with extended set, a 0 followed by the
// scan code.
struct Key {
  bool extended;
  uint8_t code;
};

// A scan code and the capital letter of the same value must do the same: 72 is 'H', 80 is 'P', 82
// is 'R'. The small letters do nothing. The window is 16 x 8 cells and its first column is Ndx +
// dx, here 16, so Home from column 24 ends at 0 with dx -16, while PgUp moves both cursor and
// window up by 8.
TEST(Keys, EveryCommandAndItsLetterTwin) {
  // A 48 x 32 field (Ndx 16, Ndy 12), the cursor in the middle at (24, 16), the window centred.
  struct Case {
    // Each key of a case is tried alone in a fresh rig; x, y, dx, dy and nm are what must stand
    // afterwards.
    const char* name;
    std::vector<Key> keys;
    int x, y, dx, dy, nm;
  } cases[] = {
      {"up", {{true, 72}, {false, 'H'}}, 24, 15, 0, 0, 0},
      {"down", {{true, 80}, {false, 'P'}}, 24, 17, 0, 0, 0},
      {"left", {{true, 75}, {false, 'K'}}, 23, 16, 0, 0, 0},
      {"right", {{true, 77}, {false, 'M'}}, 25, 16, 0, 0, 0},
      {"Home", {{true, 71}, {false, 'G'}}, 0, 16, -16, 0, 0},
      {"End", {{true, 79}, {false, 'O'}}, 47, 16, 16, 0, 0},
      {"PgUp", {{true, 73}, {false, 'I'}}, 24, 8, 0, -8, 0},
      {"PgDn", {{true, 81}, {false, 'Q'}}, 24, 24, 0, 8, 0},
      {"flag", {{false, ' '}, {true, 82}, {false, 'R'}, {true, 32}}, 24, 16, 0, 0, 1},
      {"nothing",
       {{false, 'h'},
        {false, 'p'},
        {false, 'k'},
        {false, 'm'},
        {false, 'g'},
        {false, 'o'},
        {false, 'i'},
        {false, 'q'},
        {false, 'r'},
        {false, 'x'},
        {true, 59},
        {true, 83}},
       24,
       16,
       0,
       0,
       0},
  };
  for (const auto& c : cases)
    for (const Key& k : c.keys) {
      SCOPED_TRACE(testing::Message()
                   << c.name << " by " << (k.extended ? "scan code " : "") << int{k.code});
      auto r = test::make_rig();
      auto& g = r->g;
      covered_field(*r, 48, 32, 24, 16);
      if (k.extended)
        r->m.extended(0, k.code);
      else
        r->m.key(0, k.code);
      EXPECT_EQ(g.beweeg(), 1);
      EXPECT_EQ(g.x, c.x);
      EXPECT_EQ(g.y, c.y);
      EXPECT_EQ(g.dx, c.dx);
      EXPECT_EQ(g.dy, c.dy);
      EXPECT_EQ(g.nm, c.nm);
      // The count and the cell's own bit must agree: a flag counted but not set, or set but not
      // counted, fails here.
      EXPECT_EQ((g.veld[24][16] & VLAG) != 0, c.nm == 1);
      EXPECT_FALSE(r->pc.kbhit()) << "the whole key was read";
      EXPECT_EQ(board(*r), redrawn(*r));
    }
}

// Enter only takes the cursor's double frame away and gives 0. Cell (3, 2) starts at column 16 and
// row 7, so the single-line top edge is looked for there.
TEST(Keys, EnterUncoversWithoutTheFrame) {
  auto r = test::make_rig();
  auto& g = r->g;
  covered_field(*r, 16, 8, 3, 2);
  r->m.key(0, 13);
  EXPECT_EQ(g.beweeg(), 0);
  EXPECT_EQ(r->text(7, 16, 20), "┌───┐");
  EXPECT_EQ(r->colours(8, 16, 20), "11111");
  EXPECT_EQ(g.veld[3][2] & DICHT, DICHT) << "kies does the uncovering";
}

TEST(Keys, EscSwitchesTheSpeakerOffAndLeavesWithStatusOne) {
  auto r = test::make_rig();
  covered_field(*r, 16, 8, 8, 4);
  r->pc.sound(440);
  r->m.key(0, 27);
  // Taken before the call, to show that leaving neither clears the screen nor touches the status
  // line.
  const std::string row1 = r->text(1), row25 = r->text(25);
  EXPECT_EQ(r->until_exit([&] { r->g.beweeg(); }), 1);
  ASSERT_FALSE(r->m.speaker_log.empty());
  EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kOff);
  // The cursor cell was drawn plain; the screen is left as it stands.
  EXPECT_EQ(r->text(13, 41, 45), "┌───┐");
  EXPECT_EQ(r->text(1), row1);
  EXPECT_EQ(r->text(25), row25);
}

// A jump is 16 columns or 8 rows and moves the window as far as the cursor; with less than two
// jumps to the edge, the cursor goes to the edge itself. From column 32 Home gives 16, from 31 it
// gives 0. On the other side 159 - 128 = 31 still jumps, but 159 - 129 = 30 does not.
TEST(Keys, PageJumpsOnTheWidestFieldKeepToTheirLimits) {
  // 160 x 120: Ndx 72, Ndy 56. The window is put so that the cursor stands at its column 8
  // and row 4, or as near as the field's edges allow.
  struct Case {
    const char* name;
    uint8_t scan;
    int x, y;      // before
    int nx, ny;    // after
    // 99 lies outside both window ranges, -72 to 72 and -56 to 56, so it cannot be taken for a
    // real offset.
    int ndx, ndy;  // after; 99 means "moved by the jump from where it was"
  } cases[] = {
      {"Home from column 31 goes to the edge", 71, 31, 60, 0, 60, -72, 99},
      {"Home from column 32 jumps", 71, 32, 60, 16, 60, 99, 99},
      {"End from column 128 jumps", 79, 128, 60, 144, 60, 99, 99},
      {"End from column 129 goes to the edge", 79, 129, 60, 159, 60, 72, 99},
      {"PgUp from row 15 goes to the edge", 73, 80, 15, 80, 0, 99, -56},
      {"PgUp from row 16 jumps", 73, 80, 16, 80, 8, 99, 99},
      {"PgDn from row 104 jumps", 81, 80, 104, 80, 112, 99, 99},
      {"PgDn from row 105 goes to the edge", 81, 80, 105, 80, 119, 99, 56},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::make_rig();
    auto& g = r->g;
    // The window's first column is 72 + dx, so dx = x - 80 puts the cursor at column 8: x 31 gives
    // dx -49, first column 23, and 31 - 23 = 8. The clamp keeps the window on the field.
    const int wdx = std::clamp(c.x - 8 - 72, -72, 72), wdy = std::clamp(c.y - 4 - 56, -56, 56);
    covered_field(*r, 160, 120, c.x, c.y, wdx, wdy);
    r->m.extended(0, c.scan);
    EXPECT_EQ(g.beweeg(), 1);
    EXPECT_EQ(g.x, c.nx);
    EXPECT_EQ(g.y, c.ny);
    // Scan codes 71 and 79 are Home and End, 73 and 81 PgUp and PgDn. A key for one direction must
    // leave the other offset as it was.
    const int jumped_dx = wdx + (c.scan == 71 ? -16 : c.scan == 79 ? 16 : 0);
    const int jumped_dy = wdy + (c.scan == 73 ? -8 : c.scan == 81 ? 8 : 0);
    EXPECT_EQ(g.dx, c.ndx == 99 ? jumped_dx : c.ndx);
    EXPECT_EQ(g.dy, c.ndy == 99 ? jumped_dy : c.ndy);
    EXPECT_TRUE(g.zichtbaar(g.x, g.y));
    EXPECT_GE(g.dx, -72);
    EXPECT_LE(g.dx, 72);
    EXPECT_GE(g.dy, -56);
    EXPECT_LE(g.dy, 56);
    EXPECT_EQ(board(*r), redrawn(*r));
  }
}

// A field of 16 x 8 fills the window exactly, so there is nothing to scroll: the cursor goes to
// the edge and both offsets stay 0.
TEST(Keys, PageJumpsOnANarrowFieldGoToItsEdges) {
  struct Case {
    uint8_t scan;
    int x, y;
  } cases[] = {{71, 0, 4}, {79, 15, 4}, {73, 7, 0}, {81, 7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.scan});
    auto r = test::make_rig();
    covered_field(*r, 16, 8, 7, 4);
    r->m.extended(0, c.scan);
    r->g.beweeg();
    EXPECT_EQ(r->g.x, c.x);
    EXPECT_EQ(r->g.y, c.y);
    EXPECT_EQ(r->g.dx, 0);
    EXPECT_EQ(r->g.dy, 0);
  }
}

// On 32 x 16 the offsets run from -8 to 8 and from -4 to 4. Each case starts with cursor and
// window both against the edge the arrow points to.
TEST(Keys, AnArrowAtTheFieldsEdgeLeavesCursorAndWindow) {
  struct Case {
    uint8_t scan;
    int x, y, wdx, wdy;
  } cases[] = {{72, 5, 0, -8, -4}, {80, 5, 15, -8, 4}, {75, 0, 5, -8, 0}, {77, 31, 5, 8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.scan});
    auto r = test::make_rig();
    covered_field(*r, 32, 16, c.x, c.y, c.wdx, c.wdy);
    const std::string before = board(*r);
    r->m.extended(0, c.scan);
    r->g.beweeg();
    EXPECT_EQ(r->g.x, c.x);
    EXPECT_EQ(r->g.y, c.y);
    EXPECT_EQ(r->g.dx, c.wdx);
    EXPECT_EQ(r->g.dy, c.wdy);
    EXPECT_EQ(board(*r), before);
  }
}

TEST(Flags, AreLimitedToTheNumberOfMines) {
  auto r = test::make_rig();
  auto& g = r->g;
  // In the drawing f is a flagged cell, o an open one, * a mine and . a covered cell; the cursor
  // starts at (2, 0). Two flags stand and Nm is 2, so none is left to set.
  test::hand_field(g, {"ff..", "o.*."}, 2, 0);
  g.Nm = 2;
  g.nieuw_scherm();
  g.score();
  // Mark the counters so a redraw shows.
  auto mark = [&] {
    r->pc.gotoxy(20, 25);
    r->pc.cputs("xxxxxxxxxxxxxxx");
  };
  mark();
  r->m.key(0, ' ');
  EXPECT_EQ(g.beweeg(), 1);
  EXPECT_EQ(g.nm, 2);
  EXPECT_EQ(g.veld[2][0] & VLAG, 0) << "refused without a word";
  EXPECT_EQ(r->text(25, 20, 34), "xxxxxxxxxxxxxxx");
  EXPECT_EQ(r->text(2, 11, 15), "║   ║");

  // On an open cell the toggle does nothing either.
  g.x = 0;
  g.y = 1;
  r->m.key(0, ' ');
  g.beweeg();
  EXPECT_EQ(r->text(25, 20, 34), "xxxxxxxxxxxxxxx");
  EXPECT_EQ(g.veld[0][1] & VLAG, 0);

  // A flag can always be taken off.
  g.x = 1;
  g.y = 0;
  // Taking a flag off must work even with the count at its limit, or the player could never move
  // one. The counter's 12 characters overwrite columns 20 to 31 and leave the last three x's.
  r->m.key(0, 'R');
  g.beweeg();
  EXPECT_EQ(g.nm, 1);
  EXPECT_EQ(g.veld[1][0] & VLAG, 0);
  EXPECT_EQ(r->text(25, 20, 34), "Gorvel: 1/2 xxx");
  EXPECT_EQ(r->text(2, 6, 10), "║   ║");
  EXPECT_EQ(r->colours(2, 8, 8), "1");
}

// Everything but the mine is open, so flagging it completes the field and beweeg gives 0, as for
// Enter. The counters are drawn before the message: "Gewonnen!" and its two blanks fill columns 10
// to 20 and wipe the G of "Gorvel" at column 20.
TEST(Flags, TheFlagThatCompletesTheFieldWins) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g, {"oooo", "o*oo"}, 1, 1);
  g.Deel = 8;
  g.nieuw_scherm();
  r->m.key(0, ' ');
  EXPECT_EQ(g.beweeg(), 0);
  EXPECT_EQ(g.nm, 1);
  EXPECT_EQ(r->text(25, 10, 20), "Gewonnen!  ");
  EXPECT_EQ(r->text(25, 20, 31), " orvel: 1/1 ");
  // No frame, and the cell still as it was drawn before the flag was set: the uncover step
  // draws it again.
  EXPECT_EQ(r->text(5, 6, 10), "│   │");
  EXPECT_EQ(r->colours(5, 6, 10), "11111");
}

// The 0 that beweeg gives sends ronde on to the uncover step with the cursor on the flagged mine.
// That step must leave the mine covered and Dood at 0, and only draws the cell with its flag and
// frame.
TEST(Flags, AWinningFlagEndsTheRoundThroughTheRoundLoop) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g, {"oooo", "o*oo"}, 1, 1);
  g.Deel = 8;
  g.nieuw_scherm();
  r->m.key(500, 'R');
  g.ronde();
  EXPECT_EQ(g.Dood, 0);
  EXPECT_EQ(g.veld[1][1], game::BOM | VLAG | DICHT);
  EXPECT_EQ(r->text(5, 6, 10), "║ ¥ ║");
  EXPECT_EQ(r->text(25, 10, 20), "Gewonnen!  ");
}

TEST(Keys, TabRedrawsBoardAndCountersButNotTheTime) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::standard_field(g, 8);
  g.begin_veld();
  g.nieuw_scherm();
  g.score();
  g.tijd();
  const std::string before = board(*r);
  r->m.key(0, 9);
  r->m.key(0, 'a');  // closes the picture
  EXPECT_EQ(g.beweeg(), 1);
  EXPECT_EQ(board(*r), before);
  EXPECT_EQ(r->text(25, 1, 69),
            "Standaard Niveau 1 Gorvel: 0/16      Velden: 0/128       Score: 0    ");
  // The time stays blank until the next call of tijd, which the test then makes itself.
  EXPECT_EQ(r->text(25, 70, 80), "           ");
  r->m.set_clock_ms(1000);
  g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 73  ");
}

TEST(Keys, AnExtendedKeyThatClosesThePictureLeavesItsScanCode) {
  auto r = test::make_rig();
  auto& g = r->g;
  covered_field(*r, 16, 8, 8, 4);
  r->m.key(0, 9);
  r->m.extended(0, 72);  // the picture takes the 0; the 72 is read as "H"
  // The first call ends when the picture closes; the 72 still waiting is the second call's key and
  // moves the cursor from row 4 to row 3.
  EXPECT_EQ(g.beweeg(), 1);
  ASSERT_TRUE(r->pc.kbhit());
  EXPECT_EQ(g.beweeg(), 1);
  EXPECT_EQ(g.y, 3);
  EXPECT_FALSE(r->pc.kbhit());
}

// The first Enter uncovers (4, 2), then two steps right and one down bring the cursor to the mine
// at (6, 3). Its middle row is 3 * 3 + 2 = 11 and its first column 6 * 5 + 1 = 31. The last bell
// must come at the second Enter, at 3000 ms.
TEST(Round, AMineFoundByTheKeysLosesTheRound) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g,
                   {"........",  //
                    "........",  //
                    "........",  //
                    "......*."},
                   4, 2);
  g.Deel = 8;
  g.nieuw_scherm();
  r->m.key(1000, 13);
  r->m.extended(2000, 77);
  r->m.extended(2100, 77);
  r->m.extended(2200, 80);
  r->m.key(3000, 13);
  g.ronde();
  EXPECT_EQ(g.Dood, 1);
  EXPECT_EQ(r->text(11, 31, 35), "║ ☺ ║");
  EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kBell);
  EXPECT_EQ(r->m.speaker_log.back().at_ms, 3000);
}

// With no mines, one uncover opens all four cells, so nv is 4 and the round is won at once. The
// double frame left in the second row of cells is the cursor's, at (1, 1).
TEST(Round, AnEmptyPracticeFieldIsWonByOneEnter) {
  auto r = test::make_rig();
  auto& g = r->g;
  g.Eigen = 1;
  g.Deel = 8;
  g.Nx = g.Ny = 2;
  g.Nm = 0;
  g.begin_veld();
  g.nieuw_scherm();
  r->m.key(200, 13);
  g.ronde();
  EXPECT_EQ(g.Dood, 0);
  EXPECT_EQ(g.nv, 4);
  EXPECT_EQ(r->text(25, 1, 20), "OefenveldGewonnen!  ");
  EXPECT_EQ(r->text(2, 1, 10), "│   ││   │");
  EXPECT_EQ(r->colours(2, 1, 10), "6666666666");
  EXPECT_EQ(r->text(5, 1, 10), "│   │║   ║");
}

}  // namespace
