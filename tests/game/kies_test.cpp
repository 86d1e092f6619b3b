#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/field.hpp"

namespace {

using game::BOM;
using game::DICHT;
using game::VLAG;
using platform::headless::SpeakerEvent;
using Cells = std::vector<std::pair<int, int>>;

// The walk as a recursion over a copy of the field: the order in which it uncovers cells.
void walk(uint8_t (&v)[game::kMaxX][game::kMaxY], int nx, int ny, int i, int j, Cells& order) {
  for (const auto& d : game::dir) {
    const int a = i + d[0], b = j + d[1];
    if (a < 0 || a >= nx || b < 0 || b >= ny || !(v[a][b] & DICHT)) continue;
    v[a][b] &= ~(DICHT | VLAG);
    order.push_back({a, b});
    if (v[a][b] == 0) walk(v, nx, ny, a, b, order);
  }
}

TEST(FloodFill, OpensAnEmptyFourByTwoInTheOrderOfTheWalk) {
  auto r = test::make_rig();
  test::hand_field(r->g, {"....", "...."}, 2, 1);
  r->m.record_writes = true;
  EXPECT_EQ(r->g.kies(), 1);
  // Worked out by hand from the neighbour order; the start cell comes last, with the cursor frame.
  const Cells expected = {{1, 0}, {0, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {3, 1}, {2, 1}};
  EXPECT_EQ(test::drawn_cells(*r, r->g), expected);
  EXPECT_EQ(r->g.nv, 8);
}

TEST(FloodFill, DrawsTheVisibleCellsInTheOrderOfTheWalkAndLeavesTheWindowAlone) {
  // 24 x 12: the window shows columns 4-19 and rows 2-9; the region runs out of it on all sides.
  const std::vector<std::string> rows = {
      "........................",  //
      "...*..........*.........",  //
      "........................",  //
      "......*.....*......*....",  //
      "..*.....................",  //
      "...........o......*.....",  //
      "....*...................",  //
      ".........*.......*......",  //
      "........................",  //
      "..*...........*.........",  //
      "........*...............",  //
      "....................*...",  //
  };
  auto r = test::make_rig();
  test::hand_field(r->g, rows, 12, 8);
  auto& g = r->g;
  ASSERT_EQ(g.veld[12][8], DICHT);
  uint8_t copy[game::kMaxX][game::kMaxY];
  std::memcpy(copy, g.veld, sizeof copy);
  copy[12][8] &= ~DICHT;
  Cells walked;
  walk(copy, g.Nx, g.Ny, 12, 8, walked);
  ASSERT_GT(walked.size(), 100u);

  r->m.record_writes = true;
  const int nv = g.nv;
  EXPECT_EQ(g.kies(), 1);
  Cells visible;
  for (auto [a, b] : walked)
    if (a >= 4 && a <= 19 && b >= 2 && b <= 9) visible.push_back({a, b});
  visible.push_back({12, 8});
  EXPECT_EQ(test::drawn_cells(*r, g), visible);
  EXPECT_EQ(std::memcmp(copy, g.veld, sizeof copy), 0);
  EXPECT_EQ(g.nv, nv + 1 + static_cast<int>(walked.size()));
  EXPECT_EQ(g.dx, 0);
  EXPECT_EQ(g.dy, 0);
}

TEST(FloodFill, RemovesFlagsAndLowersTheFlagCount) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g,
                   {"f.......",  //
                    "........",  //
                    "...f....",  //
                    "......f.",  //
                    "........",  //
                    "......**"},
                   2, 2);
  g.Nm = 4;  // room for the three wrong flags
  g.nieuw_scherm();
  g.score();
  EXPECT_EQ(r->text(25, 20, 33), "Gorvel: 3/4   ");
  EXPECT_EQ(g.kies(), 1);
  EXPECT_EQ(g.nm, 0);
  for (auto [a, b] : Cells{{0, 0}, {3, 2}, {6, 3}})
    EXPECT_EQ(g.veld[a][b], 0) << a << "," << b << " is open and unflagged";
  g.score();
  EXPECT_EQ(r->text(25, 20, 33), "Gorvel: 0/4   ");
  EXPECT_EQ(r->text(2, 1, 5), "│   │");
  EXPECT_EQ(r->colours(2, 1, 5), "66666");
}

TEST(Kies, LeavesFlaggedAndOpenCellsAsTheyAre) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g, {"F.o*", "...."}, 0, 0);
  g.nieuw_scherm();
  EXPECT_EQ(g.kies(), 1);
  EXPECT_EQ(g.veld[0][0], BOM | VLAG | DICHT);
  g.x = 2;
  EXPECT_EQ(g.kies(), 1);
  EXPECT_EQ(g.nv, 1);
  EXPECT_EQ(r->text(1, 11, 15), "╔═══╗");
}

TEST(Kies, CountsAndDrawsAnOpenedNumber) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g, {"*...", "...."}, 1, 0);
  g.nieuw_scherm();
  EXPECT_EQ(g.kies(), 1);
  EXPECT_EQ(g.nv, 1);
  EXPECT_EQ(r->text(2, 6, 10), "║ 1 ║");
  EXPECT_EQ(r->colours(2, 6, 10), "e121e");
  EXPECT_EQ(g.veld[0][1], DICHT | 1) << "no flood from a count";
}

TEST(Win, NeedsEveryMineFlaggedAndEveryOtherCellOpen) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool won;
  } cases[] = {
      {"all mines flagged, the rest open", {"Fooo", "ooFo"}, true},
      {"a mine without a flag", {"Fooo", "oo*o"}, false},
      {"a covered cell without a mine", {"Fo.o", "ooFo"}, false},
      {"a wrong flag", {"Fofo", "oo*o"}, false},
      {"no mines, all open", {"oooo", "oooo"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::make_rig();
    auto& g = r->g;
    test::hand_field(g, c.rows, 1, 0);
    g.Deel = 8;
    g.nieuw_scherm();
    g.score();
    const std::string before = r->text(25);
    EXPECT_EQ(g.gehaald(), c.won ? 1 : 0);
    if (!c.won) {
      EXPECT_EQ(r->text(25), before);
      continue;
    }
    // Written through standard output: the level label's colour stays under the text.
    EXPECT_EQ(r->text(25, 1, 21), "StandaardGewonnen!  o");
    EXPECT_EQ(r->colours(25, 1, 21), "eeeeeeeeeddddddddd0aa");
  }
}

TEST(Loss, AMineHitShowsEveryMineInTheWindowFramedAndRingsTheBell) {
  // 20 x 8: the window shows columns 2-17; the mines at column 0 and 19 lie outside it.
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g,
                   {"*...................",  //
                    "....F...............",  //
                    "..........f.........",  //
                    "......*............*",  //
                    "....................",  //
                    "...........*........",  //
                    "....................",  //
                    "...................."},
                   6, 3);
  g.nieuw_scherm();
  EXPECT_EQ(g.kies(), 0);
  EXPECT_EQ(g.Dood, 1);
  // The hit mine, at window column 4, row 3.
  EXPECT_EQ(r->text(10, 21, 25), "╔═══╗");
  EXPECT_EQ(r->text(11, 21, 25), "║ ☺ ║");
  EXPECT_EQ(r->colours(11, 21, 25), "e1f1e");
  // The flagged mine keeps its flag, framed.
  EXPECT_EQ(r->text(4, 11, 15), "╔═══╗");
  EXPECT_EQ(r->text(5, 11, 15), "║ ¥ ║");
  EXPECT_EQ(r->colours(5, 11, 15), "e444e");
  // The covered mine at (11, 5), framed.
  EXPECT_EQ(r->text(16, 46, 50), "╔═══╗");
  EXPECT_EQ(r->text(17, 46, 50), "║ ☺ ║");
  EXPECT_EQ(r->colours(17, 46, 50), "e1f1e");
  // The wrong flag still shows as a flag, plain.
  EXPECT_EQ(r->text(8, 41, 45), "│ ¥ │");
  // A cell without a mine stays covered on the screen.
  EXPECT_EQ(r->text(14, 1, 5), "│   │");
  EXPECT_EQ(r->colours(14, 1, 5), "11111");
  // The bell, through the console at (10, 1): nothing printed there.
  ASSERT_FALSE(r->m.speaker_log.empty());
  EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kBell);
  EXPECT_EQ(r->text(1, 6, 15), "┌───┐┌───┐");
  // The array is flipped for the end of the round: the hit mine covered, the others open.
  EXPECT_EQ(g.veld[6][3], BOM | DICHT);
  EXPECT_EQ(g.veld[0][0], BOM);
  EXPECT_EQ(g.veld[4][1], BOM | VLAG);
  EXPECT_EQ(g.veld[10][2] & (DICHT | VLAG), VLAG);
}

TEST(Loss, MinesOutsideTheWindowAreNotDrawn) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g,
                   {"*...................",  //
                    "......*.............",  //
                    "....................",  //
                    "....................",  //
                    "....................",  //
                    "....................",  //
                    "....................",  //
                    "...................*"},
                   6, 1);
  g.nieuw_scherm();
  r->m.record_writes = true;
  EXPECT_EQ(g.kies(), 0);
  const Cells drawn = test::drawn_cells(*r, g);
  EXPECT_EQ(drawn, (Cells{{6, 1}}));
}

TEST(FloodFill, OpensTheWholeLargestFieldWithoutMines) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::practice_size(g, 160, 120);
  g.Nm = 0;
  g.begin_veld();
  g.nieuw_scherm();
  EXPECT_EQ(g.kies(), 1);
  EXPECT_EQ(g.nv, 160 * 120);
  for (int a = 0; a < 160; ++a)
    for (int b = 0; b < 120; ++b) ASSERT_EQ(g.veld[a][b], 0) << a << "," << b;
  EXPECT_EQ(g.gehaald(), 1);
}

}  // namespace
