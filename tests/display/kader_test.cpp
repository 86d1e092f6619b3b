/*
 * Draws boards on a test rig's text screen and compares the characters and colours read back from
 * it. A cell takes five columns by three rows, so the 24 rows above the status line hold a window
 * of 16 by 8 cells, and cell (i, j) of the window starts at column 5i + 1, row 3j + 1. Each test
 * sets up a field in a fresh rig before it draws; the scrolling tests then queue a key and let
 * beweeg move the window. Colours are read as one hex digit per column.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/field.hpp"

namespace {

using game::BOM;
using game::DICHT;
using game::VLAG;

// The frame characters take several bytes each in UTF-8, so std::string's count-and-char
// constructor cannot repeat them.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

TEST(BoardWindow, TheStandardFieldsFirstScreen) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::standard_field(g, 8);
  r->pc.srand(31);
  g.begin_veld();
  g.nieuw_scherm();
  g.score();
  g.tijd();

  const std::string top = repeat("┌───┐", 16), mid = repeat("│   │", 16),
                    bottom = repeat("└───┘", 16);
  for (int row = 1; row <= 24; row += 3) {
    // Row 13 starts the cells with j = 4 (3 * 4 + 1), where the cursor's frame breaks the pattern.
    if (row == 13) continue;
    EXPECT_EQ(r->text(row), top) << row;
    EXPECT_EQ(r->text(row + 1), mid) << row;
    EXPECT_EQ(r->text(row + 2), bottom) << row;
    EXPECT_EQ(r->colours(row + 1), std::string(80, '1')) << row;
  }
  // The cursor on (8, 4), in the double frame.
  EXPECT_EQ(r->text(13), repeat("┌───┐", 8) + "╔═══╗" + repeat("┌───┐", 7));
  EXPECT_EQ(r->text(14), repeat("│   │", 8) + "║   ║" + repeat("│   │", 7));
  EXPECT_EQ(r->text(15), repeat("└───┘", 8) + "╚═══╝" + repeat("└───┘", 7));
  // Eight cells of five columns come before the cursor. Only its frame turns yellow; the three
  // columns inside keep the covered cell's colour.
  EXPECT_EQ(r->colours(14), std::string(40, '1') + "e111e" + std::string(35, '1'));
  EXPECT_EQ(r->colours(13, 41, 45), "eeeee");

  EXPECT_EQ(r->text(25),
            "Standaard Niveau 1 Gorvel: 0/16      Velden: 0/128       Score: 0    Tijd: 74   ");
  EXPECT_EQ(r->colours(25),
            "eeeeeeeeeddddddddd0aaaaaaaaaaaaa00000bbbbbbbbbbbbb000000099999999"
            "0000cccccccccc0");
  EXPECT_EQ(r->pc.wherex(), 80);
  EXPECT_EQ(r->pc.wherey(), 25);
}

TEST(BoardWindow, APracticeFieldSmallerThanTheWindowSitsTopLeft) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::hand_field(g, {"....", "...."}, 2, 1);
  g.Eigen = 1;
  g.Deel = 6;
  g.nieuw_scherm();
  EXPECT_EQ(r->text(1), repeat("┌───┐", 4) + std::string(60, ' '));
  EXPECT_EQ(r->text(4), "┌───┐┌───┐╔═══╗┌───┐" + std::string(60, ' '));
  for (int row = 7; row <= 24; ++row) EXPECT_EQ(r->text(row), std::string(80, ' ')) << row;
  EXPECT_EQ(r->text(25, 1, 18), "Oefenveld Niveau 2");
  EXPECT_EQ(r->colours(25, 1, 18), "eeeeeeeeeddddddddd");
}

TEST(BoardWindow, EveryKindOfCellPlainAndFramed) {
  // A flag decides the look first, whatever else the byte holds; then the cover, which hides a
  // mine or a count.
  struct Case {
    const char* name;
    uint8_t byte;
    const char* glyph;
    char colour;
  } cases[] = {
      {"covered", DICHT | 3, " ", '1'},
      {"covered mine", DICHT | BOM, " ", '1'},
      {"covered flag", DICHT | VLAG | 2, "¥", '4'},
      {"covered flagged mine", DICHT | VLAG | BOM, "¥", '4'},
      {"uncovered flagged mine", VLAG | BOM, "¥", '4'},
      {"uncovered mine", BOM, "☺", 'f'},
      {"one", 1, "1", '2'},
      {"eight", 8, "8", '2'},
      {"zero", 0, " ", '6'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::make_rig();
    auto& g = r->g;
    test::hand_field(g, {"..", ".."}, 1, 1);
    g.veld[1][0] = c.byte;
    g.kader(1, 0, 0);
    const std::string k(5, c.colour);
    EXPECT_EQ(r->text(1, 6, 10), "┌───┐");
    EXPECT_EQ(r->text(2, 6, 10), std::string("│ ") + c.glyph + " │");
    EXPECT_EQ(r->text(3, 6, 10), "└───┘");
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(r->colours(row, 6, 10), k);
    // Drawn over the plain block without clearing it, so the double frame has to replace every
    // frame character that is there.
    g.kader(1, 0, 1);
    EXPECT_EQ(r->text(1, 6, 10), "╔═══╗");
    EXPECT_EQ(r->text(2, 6, 10), std::string("║ ") + c.glyph + " ║");
    EXPECT_EQ(r->text(3, 6, 10), "╚═══╝");
    EXPECT_EQ(r->colours(1, 6, 10), "eeeee");
    EXPECT_EQ(r->colours(2, 6, 10), std::string("e") + c.colour + c.colour + c.colour + "e");
    EXPECT_EQ(r->colours(3, 6, 10), "eeeee");
    // Nothing outside the block.
    EXPECT_EQ(r->text(1, 1, 5), "     ");
    EXPECT_EQ(r->text(4, 6, 10), "     ");
  }
}

// A 32 x 16 field with every cell open but some flagged, so that every cell of the window
// shows what it is.
void open_field(test::Rig& r) {
  auto& g = r.g;
  g.Nx = 32;
  g.Ny = 16;
  // Half of what the window leaves over: (32 - 16) / 2 = 8 and (16 - 8) / 2 = 4. With dx and dy at
  // 0 the window shows columns 8 to 23 and rows 4 to 11.
  g.Ndx = 8;
  g.Ndy = 4;
  g.Deel = 8;
  g.Nm = 64;
  g.Eigen = 1;
  // A fixed seed, since the scrolling test builds this field twice and compares the two screens.
  r.pc.srand(5);
  g.begin_veld();
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 16; ++b) g.veld[a][b] &= ~DICHT;
  for (int a = 0; a < 32; a += 5) g.veld[a][(a * 7) % 16] |= VLAG;
  for (int a = 3; a < 32; a += 6) g.veld[a][(a * 3) % 16] |= DICHT;
}

using test::board;

TEST(BoardWindow, AStepOutOfTheWindowScrollsOneStepToEachSide) {
  struct Case {
    const char* name;
    int x, y, scan;
    int dx, dy;  // after the step
  } cases[] = {
      {"right", 23, 8, 77, 1, 0},
      {"left", 8, 6, 75, -1, 0},
      {"down", 12, 11, 80, 0, 1},
      {"up", 20, 4, 72, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::make_rig();
    auto& g = r->g;
    open_field(*r);
    g.x = static_cast<game::int16>(c.x);
    g.y = static_cast<game::int16>(c.y);
    g.nieuw_scherm();
    r->m.extended(0, static_cast<uint8_t>(c.scan));
    // Recording starts after the full draw, so that only what beweeg writes is counted.
    r->m.record_writes = true;
    EXPECT_EQ(g.beweeg(), 1);
    EXPECT_EQ(g.dx, c.dx);
    EXPECT_EQ(g.dy, c.dy);

    // The old cursor cell plain, the freed strip top to bottom or left to right, then the
    // cursor frame: nothing else is drawn.
    const int nx = c.x + (c.scan == 77) - (c.scan == 75);
    const int ny = c.y + (c.scan == 80) - (c.scan == 72);
    // The old cursor cell is drawn before the window moves, so it is named here by where it
    // stood on the screen, counted in the moved window.
    std::vector<std::pair<int, int>> want = {{c.x + c.dx, c.y + c.dy}};
    // Stepping right from (23, 8) makes the window columns 9 to 24. The old cursor cell then goes
    // by the name (24, 8); next come (24, 4) to (24, 11), and (24, 8) once more for the cursor's
    // frame.
    if (c.dx)
      for (int b = 4; b < 12; ++b) want.push_back({nx, b});
    else
      for (int a = 8; a < 24; ++a) want.push_back({a + c.dx, ny});
    want.push_back({nx, ny});
    EXPECT_EQ(test::drawn_cells(*r, g), want);

    // The screen is what a full redraw of the moved window shows.
    auto fresh = test::make_rig();
    open_field(*fresh);
    fresh->g.x = g.x;
    fresh->g.y = g.y;
    fresh->g.dx = g.dx;
    fresh->g.dy = g.dy;
    fresh->g.nieuw_scherm();
    EXPECT_EQ(board(*r), board(*fresh));
  }
}

TEST(BoardWindow, ScrollingLeavesTheStatusLineAlone) {
  auto r = test::make_rig();
  auto& g = r->g;
  open_field(*r);
  // y = 4 is the top visible row, so the up key shifts the board one cell down, towards the status
  // line.
  g.x = 12;
  g.y = 4;
  g.nieuw_scherm();
  g.score();
  const std::string status = r->text(25), colours = r->colours(25);
  r->m.extended(0, 72);
  g.beweeg();
  EXPECT_EQ(g.dy, -1);
  EXPECT_EQ(r->text(25), status);
  EXPECT_EQ(r->colours(25), colours);
}

}  // namespace
