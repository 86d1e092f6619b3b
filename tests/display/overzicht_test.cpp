/*
 * Calls overzicht to show a whole field as coloured squares and checks the resulting frame by its
 * pixels. The squares are as large as fit on the 640 by 480 frame and sit in its middle; a yellow
 * outline marks the 16 by 8 cells of the text window, shifted by dx and dy. A test fills the field
 * and queues a key before the call, because overzicht waits for one while the picture is up. The
 * last two tests check what is left of the text screen and the key queue.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/headless/png.hpp"
#include "rig.hpp"

namespace {

using game::BOM;
using game::DICHT;
using game::VLAG;
using platform::Frame;
using test::make_rig;

// Palette numbers as Frame::px holds them, not RGB values.
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kBrown = 6, kYellow = 14;

void field(test::Rig& r, int nx, int ny, uint8_t cel = DICHT) {
  r.g.Nx = static_cast<game::int16>(nx);
  r.g.Ny = static_cast<game::int16>(ny);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) r.g.veld[i][j] = cel;
}

// Shows the picture until a key at 1 s closes it; returns the frame the player was shown.
const Frame& show(test::Rig& r, uint8_t key = ' ') {
  // The key has to be queued before the call that waits for it. The returned reference points into
  // the rig and is good only while the rig lives.
  r.m.key(1000, key);
  r.g.overzicht();
  return r.m.last_picture;
}

// On failure, the frame is written where GORVEL_PNG_DIR (or /tmp) says, for a person to look at.
std::string saved(const Frame& f, const char* name) {
  const char* dir = std::getenv("GORVEL_PNG_DIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + name + ".png";
  platform::headless::write_png(f, path);
  return "frame written to " + path;
}

// The pixels of colour `c` are exactly those of the outline of the rectangle (l, t)-(r, b), as
// far as it lies on the screen.
void expect_outline(const Frame& f, int c, int l, int t, int r, int b, const char* name) {
  int wrong = 0;
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x) {
      const bool on =
          ((y == t || y == b) && x >= l && x <= r) || ((x == l || x == r) && y >= t && y <= b);
      // A missing pixel and a stray one both count, but only the first five are reported. Parts of
      // the rectangle outside the frame are never visited, so they are not missed.
      if ((f.px[y][x] == c) != on && wrong++ < 5)
        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is " << int{f.px[y][x]};
    }
  if (wrong) ADD_FAILURE() << saved(f, name);
}

TEST(Overzicht, StandardFieldFillsTheMiddleOfTheScreenAndItsMarkerRunsOffTheRight) {
  auto r = make_rig();
  field(*r, 16, 8);
  // Neighbouring squares differ, so every edge between them shows.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 8; ++j) r->g.veld[i][j] = (i + j) % 2 ? DICHT : 0;
  const Frame& f = show(*r);
  EXPECT_EQ(r->m.pictures_shown, 1);
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x) {
      // Squares are 640 / 16 = 40 pixels, so eight rows take 320 and leave 80 above and below. The
      // marker's right edge falls on x = 640, just past the frame, and its bottom edge on y = 400,
      // the first row under the field. Its lines lie over the squares, so they are tested first.
      int want = kBlack;
      if (x == 0 && y >= 80 && y <= 400)
        want = kYellow;
      else if ((y == 80 || y == 400) && x <= 639)
        want = kYellow;
      else if (y > 80 && y < 400)
        want = (x / 40 + (y - 80) / 40) % 2 ? kBlue : kBrown;
      ASSERT_EQ(f.px[y][x], want) << "(" << x << ", " << y << ") " << saved(f, "standard");
    }
}

TEST(Overzicht, EachCellShowsTheColourOfTheFirstTestThatHolds) {
  // The flag goes before the cover and the cover before the contents: DICHT | VLAG | BOM is red,
  // DICHT | BOM blue, and BOM alone green, like a count.
  struct Case {
    uint8_t cel;
    int colour;
    const char* what;
  } cases[] = {
      {DICHT | VLAG | BOM, kRed, "flagged mine"},
      {DICHT | VLAG | 2, kRed, "flagged count"},
      {VLAG | 3, kRed, "flag on an uncovered cell"},
      {VLAG, kRed, "flag on an uncovered empty cell"},
      {DICHT | BOM, kBlue, "covered mine"},
      {DICHT, kBlue, "covered empty cell"},
      {DICHT | 8, kBlue, "covered count"},
      {BOM, kGreen, "uncovered mine"},
      {1, kGreen, "uncovered count 1"},
      {8, kGreen, "uncovered count 8"},
      {0, kBrown, "uncovered empty cell"},
  };
  auto r = make_rig();
  field(*r, 16, 8, 0);
  int n = 0;
  for (const Case& c : cases) r->g.veld[n % 16][n / 16] = c.cel, ++n;
  const Frame& f = show(*r);
  n = 0;
  for (const Case& c : cases) {
    const int x0 = (n % 16) * 40, y0 = 80 + (n / 16) * 40;
    ++n;
    // The whole square but the marker's lines along the left column and the top row.
    for (int y = y0 + 1; y < y0 + 40; ++y)
      for (int x = x0 + 1; x < x0 + 40; ++x)
        ASSERT_EQ(f.px[y][x], c.colour) << c.what << " at (" << x << ", " << y << ")";
  }
}

TEST(Overzicht, LargestFieldHasFourPixelSquaresAndAMarkerThatMovesFourPixelsAStep) {
  struct Case {
    int dx, dy;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {-1, -1}, {-72, -56}, {72, 56}, {-72, 56}, {72, -56}};
  for (const Case& c : cases) {
    auto r = make_rig();
    field(*r, 160, 120);
    r->g.veld[0][0] = 0;
    r->g.veld[159][119] = 0;
    r->g.dx = static_cast<game::int16>(c.dx);
    r->g.dy = static_cast<game::int16>(c.dy);
    const Frame& f = show(*r);
    // The marker is 16 * 4 = 64 by 8 * 4 = 32 pixels. Centred, it starts at (160 - 16) / 2 * 4 =
    // 288 and (120 - 8) / 2 * 4 = 224. With dx = 72 its left edge is at 576 and its right edge at
    // 640, outside the frame.
    const int l = 288 + 4 * c.dx, t = 224 + 4 * c.dy;
    expect_outline(f, kYellow, l, t, l + 64, t + 32, "largest");
    // The field fills the screen edge to edge: brown corner squares of 4 x 4 pixels.
    for (auto [x, y, want] : {std::tuple{3, 3, kBrown},
                              {4, 3, kBlue},
                              {3, 4, kBlue},
                              {636, 476, kBrown},
                              {635, 476, kBlue},
                              {636, 475, kBlue},
                              {639, 479, kBrown}})
      if (f.px[y][x] != kYellow) {
        // Square (0, 0) covers pixels 0 to 3 each way and square (159, 119) starts at (636, 476),
        // so the points lie on both sides of each edge.
        EXPECT_EQ(f.px[y][x], want) << x << "," << y;
      }
  }
}

TEST(Overzicht, SmallestFieldHasTwoBigSquaresAndItsMarkerWhollyOffTheScreen) {
  auto r = make_rig();
  field(*r, 2, 2);
  r->g.veld[1][0] = 0;
  r->g.veld[0][1] = VLAG;
  r->g.veld[1][1] = 5;
  const Frame& f = show(*r);
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x) {
      // The height decides here: 480 / 2 = 240 pixels a square, where the width would allow 320,
      // so 80 columns stay black on each side. A marker of 16 by 8 such squares is 3840 by 1920
      // pixels; centred, all its lines miss the frame and no yellow is expected.
      int want = kBlack;
      if (x >= 80 && x <= 559) {
        const int i = (x - 80) / 240, j = y / 240;
        want = (int[2][2]){{kBlue, kRed}, {kBrown, kGreen}}[i][j];
      }
      ASSERT_EQ(f.px[y][x], want) << "(" << x << ", " << y << ") " << saved(f, "smallest");
    }
}

TEST(Overzicht, AnyKeyEndsThePictureWithABlankTextScreen) {
  struct Case {
    bool extended;
    uint8_t code;
  } cases[] = {{false, ' '}, {false, 27}, {false, 9}, {true, 72}, {true, 80}};
  for (const Case& c : cases) {
    auto r = make_rig();
    field(*r, 16, 8);
    r->pc.textcolor(15);
    r->pc.cputs("Tijd: 123");
    if (c.extended)
      r->m.extended(1000, c.code);
    else
      r->m.key(1000, c.code);
    // A second key, read back at the end, shows that closing the picture did not swallow more than
    // the first one.
    r->m.key(2000, 'z');
    r->g.overzicht();
    EXPECT_EQ(r->m.pictures_shown, 1);
    EXPECT_FALSE(r->m.picture_open);
    EXPECT_FALSE(r->pc.graphics_on());
    for (int row = 1; row <= platform::kRows; ++row)
      ASSERT_EQ(r->text(row), std::string(platform::kCols, ' ')) << row;
    // An extended key leaves its scan code for whoever reads next; nothing else is left.
    if (c.extended) {
      EXPECT_EQ(r->pc.getch(), c.code);
    }
    EXPECT_EQ(r->pc.getch(), 'z');
  }
}

TEST(Overzicht, WithoutAGraphicsScreenTheTextScreenAndTheKeysStayAsTheyWere) {
  auto r = make_rig();
  field(*r, 16, 8);
  r->g.veld[3][4] = VLAG | DICHT;
  r->g.dx = 0;
  r->m.picture_possible = false;
  r->pc.textcolor(13);
  r->pc.gotoxy(10, 25);
  r->pc.cputs("Gemakkelijk");
  // The text ends with the cursor at column 21; moving it to 80 lets the checks below notice if
  // anything was written since.
  r->pc.gotoxy(80, 25);
  r->m.key(1000, 'p');
  r->g.overzicht();
  EXPECT_EQ(r->m.pictures_shown, 0);
  EXPECT_EQ(r->m.clock_ms(), 0);  // no wait for a key over a picture nobody sees
  EXPECT_EQ(r->text(25, 10, 20), "Gemakkelijk");
  EXPECT_EQ(r->colours(25, 10, 20), "ddddddddddd");
  EXPECT_EQ(r->pc.wherex(), 80);
  EXPECT_EQ(r->pc.wherey(), 25);
  EXPECT_EQ(r->g.veld[3][4], VLAG | DICHT);
  EXPECT_EQ(r->pc.getch(), 'p');
}

}  // namespace
