/*
 * Drives the console's graphics calls on a test rig and compares the resulting frame with the
 * exact pixels wanted. Each test, and each case of the two drawing tables, makes its own rig, so
 * no pixel carries over. Drawing goes through the rig's pc, lit turns the frame into a set of (x,
 * y) pairs, and the set is compared with a hand-written one or one from rect. The last two tests
 * also look at the text screen, before and after a mode change.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "rig.hpp"

namespace {

using platform::Frame;
using test::make_rig;
using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Colour 0 counts as unlit, so a shape drawn in black would not show here. The set drops the
// colours, which is why the drawing tests check those separately.
Pixels lit(const Frame& f) {
  Pixels out;
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x)
      if (f.px[y][x]) out.insert({x, y});
  return out;
}

Pixels rect(int l, int t, int r, int b) {
  Pixels out;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out.insert({x, y});
  return out;
}

// A failed ASSERT leaves only this helper: the calling test still runs on.
void open(test::Rig& r) {
  int driver = 0, mode = 0;
  r.pc.detectgraph(&driver, &mode);
  r.pc.initgraph(&driver, &mode, "/game");
  ASSERT_EQ(r.pc.graphresult(), 0);
}

TEST(Graphics, OpensABlackScreenOfVgaHighResolution) {
  auto r = make_rig();
  int driver = -1, mode = -1;
  r->pc.detectgraph(&driver, &mode);
  EXPECT_EQ(driver, 9);  // VGA
  EXPECT_EQ(mode, 2);    // 640 x 480, 16 colours
  open(*r);
  r->pc.setfillstyle(1, 5);
  r->pc.bar(0, 0, 639, 479);
  open(*r);  // opening again starts from black
  EXPECT_TRUE(r->pc.graphics_on());
  EXPECT_TRUE(r->m.picture_open);
  EXPECT_TRUE(lit(r->pc.frame()).empty());
}

TEST(Graphics, BarFillsBothCornersInclusiveAndClipsToTheScreen) {
  struct Case {
    int l, t, r, b;
    Pixels want;
  } cases[] = {
      {10, 20, 12, 21, rect(10, 20, 12, 21)},
      {12, 21, 10, 20, rect(10, 20, 12, 21)},  // corners given the other way round
      {5, 5, 5, 5, rect(5, 5, 5, 5)},
      {-50, -50, 3, 2, rect(0, 0, 3, 2)},
      {630, 470, 700, 900, rect(630, 470, 639, 479)},  // never spills into the next row
      {-10, 100, 1000, 100, rect(0, 100, 639, 100)},
      {640, 0, 700, 10, {}},
      {0, 480, 10, 500, {}},
      {-20, -20, -1, -1, {}},
  };
  for (const Case& c : cases) {
    auto r = make_rig();
    open(*r);
    r->pc.setfillstyle(1, 4);
    r->pc.bar(c.l, c.t, c.r, c.b);
    // Comparing whole sets also catches stray pixels, such as a bar past x = 639 running on into
    // the next row.
    EXPECT_EQ(lit(r->pc.frame()), c.want) << c.l << "," << c.t << " " << c.r << "," << c.b;
    for (auto [x, y] : c.want) ASSERT_EQ(r->pc.frame().px[y][x], 4);
  }
}

// A sloping line takes one pixel per step along its longer axis, the other coordinate rounded to
// the nearest: from (0,0) to (6,2), x = 1 gives y = 1/3, so 0, and x = 2 gives 2/3, so 1. The same
// pixels are wanted with the ends swapped. The INT_MIN / 2 to INT_MAX / 2 case spans 2147483647,
// the largest difference a 32-bit int holds.
TEST(Graphics, LineIsOnePixelWideEndsIncludedAndClipped) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels want;
  } cases[] = {
      {3, 7, 3, 7, {{3, 7}}},
      {0, 5, 639, 5, rect(0, 5, 639, 5)},
      {639, 5, 0, 5, rect(0, 5, 639, 5)},
      {-100, 5, 700, 5, rect(0, 5, 639, 5)},
      {INT_MIN / 2, 9, INT_MAX / 2, 9, rect(0, 9, 639, 9)},
      {20, -400, 20, 4000, rect(20, 0, 20, 479)},
      {639, 0, 700, 0, {{639, 0}}},
      {640, 0, 640, 479, {}},  // just off the right edge: nothing, not the next row's start
      {0, 480, 639, 480, {}},  // just below the bottom
      {-10,
       -10,
       10,
       10,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}},
      {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {6, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {2, 0, 0, 6, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 6}}},
  };
  for (const Case& c : cases) {
    auto r = make_rig();
    open(*r);
    r->pc.setcolor(14);
    r->pc.line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(lit(r->pc.frame()), c.want) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    for (auto [x, y] : c.want) ASSERT_EQ(r->pc.frame().px[y][x], 14);
  }
}

TEST(Graphics, NothingIsDrawnWhenTheScreenCannotOpen) {
  auto r = make_rig();
  r->m.picture_possible = false;
  r->pc.textcolor(10);
  r->pc.cputs("tekst");
  int driver = 0, mode = 0;
  r->pc.detectgraph(&driver, &mode);
  r->pc.initgraph(&driver, &mode, "/game");
  EXPECT_LT(r->pc.graphresult(), 0);
  EXPECT_FALSE(r->pc.graphics_on());
  r->pc.setfillstyle(1, 4);
  r->pc.bar(0, 0, 639, 479);
  r->pc.setcolor(14);
  r->pc.line(0, 0, 639, 479);
  // Closing a screen that never opened must not blank the text, which the checks below still
  // expect.
  r->pc.closegraph();
  EXPECT_TRUE(lit(r->pc.frame()).empty());
  EXPECT_EQ(r->text(1, 1, 6), "tekst ");
  // One hex digit per cell: colour 10 reads as 'a'.
  EXPECT_EQ(r->colours(1, 1, 5), "aaaaa");
  EXPECT_EQ(r->pc.wherex(), 6);
}

TEST(Graphics, ClosingGivesABlankTextScreenAndStopsDrawing) {
  auto r = make_rig();
  r->pc.textcolor(12);
  r->pc.gotoxy(30, 10);
  r->pc.cputs("bord");
  open(*r);
  r->pc.setfillstyle(1, 2);
  r->pc.bar(0, 0, 9, 9);
  r->pc.closegraph();
  EXPECT_FALSE(r->pc.graphics_on());
  EXPECT_FALSE(r->m.picture_open);
  for (int row = 1; row <= platform::kRows; ++row) {
    EXPECT_EQ(r->text(row), std::string(platform::kCols, ' ')) << row;
    EXPECT_EQ(r->colours(row), std::string(platform::kCols, '7')) << row;
  }
  EXPECT_EQ(r->pc.wherex(), 1);
  EXPECT_EQ(r->pc.wherey(), 1);
  r->pc.bar(20, 20, 29, 29);
  // The frame keeps its last picture after closing, so only the first bar shows.
  EXPECT_EQ(lit(r->pc.frame()), rect(0, 0, 9, 9));
  r->pc.cputs("x");  // the console's colour setting survives the mode change
  EXPECT_EQ(r->colour(1, 1), 12);
}

}  // namespace
