#include "platform/terminal/picture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/modules.hpp"
#include "platform/path.hpp"
#include "platform/terminal/blocks.hpp"
#include "platform/terminal/pixels.hpp"
#include "rig.hpp"

// After the game's headers: curses defines getch and others as macros.
#define NCURSES_NOMACROS
#include <curses.h>

namespace {

// The pixel encoder's module, beside the program the tests were built with.
std::string pixel_module() {
  char dir[PATH_MAX];
  platform::dir_name(GORVEL_BINARY, dir, sizeof dir);
  return platform::module_path(dir, "gorvel-pixels.so");
}

using game::DICHT;
using game::VLAG;
using platform::Frame;
using platform::terminal::BlockGrid;
using platform::terminal::sample_blocks;
using test::make_rig;

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kBrown = 6, kYellow = 14;

// The cell colours of a field in a pattern where no two neighbours share a colour.
uint8_t cel(int i, int j) {
  static constexpr uint8_t kinds[4] = {DICHT, 0, 3, VLAG | DICHT};
  return kinds[(i % 2) + 2 * (j % 2)];
}
int kleur(int i, int j) {
  static constexpr int kinds[4] = {kBlue, kBrown, kGreen, kRed};
  return kinds[(i % 2) + 2 * (j % 2)];
}

// The overview picture the game shows for a field of nx x ny cells with the window at (dx, dy).
Frame picture(int nx, int ny, int dx = 0, int dy = 0) {
  auto r = make_rig();
  r->g.Nx = static_cast<game::int16>(nx);
  r->g.Ny = static_cast<game::int16>(ny);
  r->g.dx = static_cast<game::int16>(dx);
  r->g.dy = static_cast<game::int16>(dy);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) r->g.veld[i][j] = cel(i, j);
  r->m.key(1000, ' ');
  r->g.overzicht();
  return r->m.last_picture;
}

// The block picture as rows of hex digits, one per half-cell, for messages.
std::string dump(const BlockGrid& b) {
  std::string s;
  for (int sy = 0; sy < b.height; ++sy) {
    for (int sx = 0; sx < b.width; ++sx) s += "0123456789abcdef"[b.at(sx, sy)];
    s += '\n';
  }
  return s;
}

TEST(BlockPicture, GridFillsTheTerminalWithWholePixelSpacing) {
  struct Case {
    int cols, rows, per_cell;
    int pitch_x, pitch_y, width, height, left, top;
  } cases[] = {
      {80, 25, 2, 8, 10, 80, 48, 0, 0},  // 24 rows of half-blocks, the 25th left black
      {160, 50, 2, 4, 5, 160, 96, 0, 1},
      {100, 30, 2, 7, 8, 92, 60, 4, 0},
      {120, 25, 2, 6, 10, 107, 48, 6, 0},
      {700, 300, 2, 1, 1, 640, 480, 30, 30},  // pixel for pixel in a huge terminal
      {80, 25, 1, 8, 20, 80, 24, 0, 0},       // one sample a cell where half-blocks fail
      {1, 1, 2, 640, 240, 1, 2, 0, 0},
  };
  Frame f;
  for (const Case& c : cases) {
    const BlockGrid b = sample_blocks(f, c.cols, c.rows, c.per_cell);
    EXPECT_EQ(b.pitch_x, c.pitch_x) << c.cols << "x" << c.rows;
    EXPECT_EQ(b.pitch_y, c.pitch_y) << c.cols << "x" << c.rows;
    EXPECT_EQ(b.width, c.width) << c.cols << "x" << c.rows;
    EXPECT_EQ(b.height, c.height) << c.cols << "x" << c.rows;
    EXPECT_EQ(b.left, c.left) << c.cols << "x" << c.rows;
    EXPECT_EQ(b.top, c.top) << c.cols << "x" << c.rows;
    EXPECT_LE(b.left + b.width, c.cols);
    EXPECT_LE(b.top + b.cell_rows(), c.rows);
  }
}

TEST(BlockPicture, StandardFieldAt80x25HasExactSquaresAndTheMarker) {
  const BlockGrid b = sample_blocks(picture(16, 8), 80, 25, 2);
  ASSERT_EQ(b.width, 80);
  ASSERT_EQ(b.height, 48);
  // Squares of 40 pixels are 5 x 4 half-cells from half-row 8 (y 80) on; the marker's left line
  // (x 0) and its top and bottom lines (y 80 and 400) each take a line of half-cells.
  for (int sy = 0; sy < b.height; ++sy)
    for (int sx = 0; sx < b.width; ++sx) {
      int want = kBlack;
      if (sy == 8 || sy == 40 || (sx == 0 && sy > 8 && sy < 40))
        want = kYellow;
      else if (sy > 8 && sy < 40)
        want = kleur(sx / 5, (sy - 8) / 4);
      ASSERT_EQ(b.at(sx, sy), want) << "half-cell (" << sx << ", " << sy << ")\n" << dump(b);
    }
}

TEST(BlockPicture, SixteenPixelSquaresShowOneByOneIn160x50) {
  // A 40 x 26 field: squares of 16 pixels from (0, 32); half-cells of 4 x 5 pixels.
  const BlockGrid b = sample_blocks(picture(40, 26), 160, 50, 2);
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 26; ++j) {
      int shown = 0;
      for (int sy = 0; sy < b.height; ++sy) {
        const int y = sy * b.pitch_y + b.pitch_y / 2;
        if (y < 32 + 16 * j || y >= 32 + 16 * (j + 1)) continue;
        for (int sx = 4 * i; sx < 4 * i + 4; ++sx)
          if (b.at(sx, sy) == kleur(i, j)) ++shown;
      }
      EXPECT_GE(shown, 4) << "square (" << i << ", " << j << ")\n" << dump(b);
    }
}

// Every pixel of the marker's outline that lies on the screen makes its half-cell yellow, and no
// other half-cell is yellow.
void expect_marker(const BlockGrid& b, int l, int t, int r, int bot, const std::string& where) {
  std::vector<bool> want(static_cast<size_t>(b.width) * b.height);
  auto mark = [&](int x, int y) {
    if (x >= 0 && x < Frame::kWidth && y >= 0 && y < Frame::kHeight)
      want[static_cast<size_t>(y / b.pitch_y) * b.width + x / b.pitch_x] = true;
  };
  for (int x = l; x <= r; ++x) mark(x, t), mark(x, bot);
  for (int y = t; y <= bot; ++y) mark(l, y), mark(r, y);
  for (int sy = 0; sy < b.height; ++sy)
    for (int sx = 0; sx < b.width; ++sx)
      ASSERT_EQ(b.at(sx, sy) == kYellow, want[static_cast<size_t>(sy) * b.width + sx])
          << where << ": half-cell (" << sx << ", " << sy << ")\n"
          << dump(b);
}

TEST(BlockPicture, MarkerOnTheLargestFieldShowsAtEveryPosition) {
  // Each axis over its whole range, with the other at both ends and in the middle; the marker's
  // columns depend only on dx and its rows only on dy.
  for (int other : {-1, 0, 1}) {
    for (int dx = -72; dx <= 72; ++dx) {
      const int dy = other * 56;
      const BlockGrid b = sample_blocks(picture(160, 120, dx, dy), 80, 25, 2);
      const int l = 288 + 4 * dx, t = 224 + 4 * dy;
      expect_marker(b, l, t, l + 64, t + 32,
                    "dx " + std::to_string(dx) + " dy " + std::to_string(dy));
    }
    for (int dy = -56; dy <= 56; ++dy) {
      const int dx = other * 72;
      const BlockGrid b = sample_blocks(picture(160, 120, dx, dy), 80, 25, 2);
      const int l = 288 + 4 * dx, t = 224 + 4 * dy;
      expect_marker(b, l, t, l + 64, t + 32,
                    "dx " + std::to_string(dx) + " dy " + std::to_string(dy));
    }
  }
}

TEST(PixelPicture, TheTerminalsKindOfGraphicsComesFromItsEnvironment) {
  using platform::terminal::PixelMode;
  struct Case {
    const char* term;
    PixelMode want;
  } cases[] = {
      {"TERM=xterm-kitty", PixelMode::kKitty},  {"TERM=mlterm", PixelMode::kSixel},
      {"TERM=foot", PixelMode::kSixel},         {"TERM=xterm-256color", PixelMode::kNone},
      {"TERM=tmux-256color", PixelMode::kNone}, {"TERM=linux", PixelMode::kNone},
  };
  for (const Case& c : cases) {
    char* env[] = {const_cast<char*>(c.term), nullptr};
    EXPECT_EQ(platform::terminal::detect_pixel_mode(env), c.want) << c.term;
  }
}

TEST(PixelPicture, ImageIsAsLargeAsFitsInFourToThreeAndCoversWholeCells) {
  using platform::terminal::PixelMode;
  struct Case {
    PixelMode mode;
    const char* term;
    int cols, rows, cell_w, cell_h;
    int want_cols, want_rows;
    const char* header;  // the image's size as the terminal reads it
  } cases[] = {
      {PixelMode::kSixel, "TERM=mlterm", 80, 24, 10, 20, 64, 24, "\"1;1;640;480"},
      {PixelMode::kSixel, "TERM=mlterm", 200, 59, 9, 18, 157, 59, "\"1;1;1413;1062"},
      {PixelMode::kKitty, "TERM=xterm-kitty", 80, 24, 10, 20, 64, 24, "s=640,v=480"},
      {PixelMode::kKitty, "TERM=xterm-kitty", 100, 20, 8, 16, 53, 20, "s=424,v=320"},
  };
  Frame f = picture(16, 8);
  for (const Case& c : cases) {
    char* env[] = {const_cast<char*>(c.term), nullptr};
    const auto pic =
        platform::terminal::encode_pixels(f, c.mode, c.cols, c.rows, c.cell_w, c.cell_h, env);
    EXPECT_EQ(pic.cols, c.want_cols) << c.term << " " << c.cols << "x" << c.rows;
    EXPECT_EQ(pic.rows, c.want_rows) << c.term << " " << c.cols << "x" << c.rows;
    EXPECT_NE(pic.bytes.find(c.header), std::string::npos) << pic.bytes.substr(0, 60);
    EXPECT_EQ(pic.bytes.rfind("\x1b\\"), pic.bytes.size() - 2);  // ends its own sequence
  }
}

namespace ncurses_view {

// The block picture as ncurses holds it for an xterm-256color terminal of 80 x 25.
struct Terminal {
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = nullptr;
  platform::terminal::Ink inks[16];
  std::string locale = setlocale(LC_ALL, nullptr);
  Terminal() {
    setlocale(LC_ALL, "C.UTF-8");
    setenv("GORVEL_PICTURE", "blocks", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LINES", "25", 1);
    screen = newterm("xterm-256color", out, in);
    if (screen) start_color();
    for (int k = 0; k < 16; ++k) inks[k] = platform::terminal::ink_for(k, COLORS);
  }
  ~Terminal() {
    if (screen) {
      endwin();
      delscreen(screen);
    }
    std::fclose(out);
    std::fclose(in);
    unsetenv("GORVEL_PICTURE");
    unsetenv("COLUMNS");
    unsetenv("LINES");
    setlocale(LC_ALL, locale.c_str());
  }
  // The glyph of cell (col, row), 0-based, and the 256-colour indices of its pair.
  void cell(int col, int row, wchar_t* glyph, short* fg, short* bg) const {
    cchar_t c;
    mvin_wch(row, col, &c);
    wchar_t text[CCHARW_MAX + 1];
    attr_t attr;
    short pair;
    getcchar(&c, text, &attr, &pair, nullptr);
    *glyph = text[0];
    pair_content(pair, fg, bg);
  }
};

TEST(BlockPicture, HalfBlocksShowTheSquaresInTheNearestFixedColours) {
  Terminal t;
  ASSERT_NE(t.screen, nullptr) << "no xterm-256color terminfo";
  platform::terminal::Picture pic(t.inks, true, pixel_module());
  pic.show(picture(16, 8), 25, 80);
  // The nearest entries of the 6 x 6 x 6 cube: black 16, blue 19, green 34, red 124,
  // brown 130, yellow 227.
  struct Case {
    int col, row;
    wchar_t glyph;
    short fg, bg;
  } cases[] = {
      {40, 1, L'\u2580', 16, 16},     // above the field
      {0, 4, L'\u2580', 227, 227},    // the marker's top-left corner: both halves yellow
      {3, 4, L'\u2580', 227, 19},     // its top line over the first square, covered
      {7, 5, L'\u2580', 130, 130},    // the second square, uncovered and empty
      {7, 7, L'\u2580', 124, 124},    // the one below it, flagged
      {12, 7, L'\u2580', 34, 34},     // the one beside that, a count
      {79, 19, L'\u2580', 124, 124},  // the last square, bottom right
      {40, 20, L'\u2580', 227, 16},   // the marker's bottom line over black
      {40, 24, L' ', 16, 16},         // the row the grid leaves over
  };
  for (const Case& c : cases) {
    wchar_t glyph;
    short fg, bg;
    t.cell(c.col, c.row, &glyph, &fg, &bg);
    EXPECT_EQ(glyph, c.glyph) << c.col << "," << c.row;
    EXPECT_EQ(fg, c.fg) << c.col << "," << c.row;
    EXPECT_EQ(bg, c.bg) << c.col << "," << c.row;
  }
  pic.close();
  wchar_t glyph;
  short fg, bg;
  t.cell(7, 5, &glyph, &fg, &bg);
  EXPECT_EQ(glyph, L' ');  // the text screen is drawn again on a clean terminal
}

}  // namespace ncurses_view

// A pseudo-terminal of 80 x 25 cells of 10 x 20 pixels standing in for standard output, as the
// terminal machine has it, with everything written to it collected.
struct PixelTerminal {
  int master = -1, slave = -1, saved_stdout = -1;
  FILE* out = nullptr;
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = nullptr;
  platform::terminal::Ink inks[16];
  std::string sent;
  std::atomic<bool> stop{false};
  std::thread reader;

  PixelTerminal(const char* mode, const char* term) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ws.ws_xpixel = 800;
    ws.ws_ypixel = 500;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    reader = std::thread([this] { drain(); });
    setenv("GORVEL_PICTURE", mode, 1);
    setenv("TERM", term, 1);
    std::fflush(stdout);
    saved_stdout = dup(STDOUT_FILENO);
    dup2(slave, STDOUT_FILENO);
    out = fdopen(dup(slave), "w");
    screen = newterm("xterm-256color", out, in);
    if (screen) start_color();
    for (int k = 0; k < 16; ++k) inks[k] = platform::terminal::ink_for(k, COLORS);
  }
  ~PixelTerminal() {
    if (screen) {
      endwin();
      delscreen(screen);
    }
    if (out) std::fclose(out);
    if (saved_stdout >= 0) dup2(saved_stdout, STDOUT_FILENO), close(saved_stdout);
    stop = true;
    if (reader.joinable()) reader.join();
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
    std::fclose(in);
    unsetenv("GORVEL_PICTURE");
  }
  void drain() {
    char buf[4096];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) sent.append(buf, static_cast<size_t>(n));
      } else if (stop) {
        return;
      }
    }
  }
  // What has been written since the last call, once the terminal has had it.
  std::string take() {
    std::fflush(out);
    for (int i = 0; i < 50; ++i) usleep(2000);
    std::string s;
    s.swap(sent);
    return s;
  }
};

TEST(PixelPicture, ShownOverTheTerminalAndTakenOffWhenItCloses) {
  struct Case {
    const char* mode;
    const char* term;
    const char* image;  // the image's start and size
    const char* off;    // what takes it off the terminal when the picture closes
  } cases[] = {
      {"sixel", "mlterm", "\x1bP0;1;0q\"1;1;640;480", "\x1b[H\x1b[2J"},
      {"kitty", "xterm-kitty", "\x1b_Ga=T,f=32,s=640,v=480,c=64,r=24", "\x1b_Ga=d,d=A\x1b\\"},
  };
  const char* term = std::getenv("TERM");
  const bool had_term = term != nullptr;
  const std::string saved_term = had_term ? term : "";
  for (const Case& c : cases) {
    std::string shown, closed;
    {
      PixelTerminal t(c.mode, c.term);
      ASSERT_NE(t.screen, nullptr);
      t.take();
      platform::terminal::Picture pic(t.inks, true, pixel_module());
      pic.show(picture(16, 8), 25, 80);
      shown = t.take();
      pic.close();
      refresh();  // the text screen drawn again, as the terminal machine does next
      closed = t.take();
    }
    // The image stands centred on the 24 rows above the last: 64 x 24 cells from (9, 1).
    const size_t at = shown.find("\x1b[1;9H");
    ASSERT_NE(at, std::string::npos) << c.mode;
    EXPECT_EQ(shown.find(c.image), at + 6) << c.mode << ": " << shown.substr(at, 60);
    EXPECT_NE(closed.find(c.off), std::string::npos) << c.mode;
  }
  if (had_term)
    setenv("TERM", saved_term.c_str(), 1);
  else
    unsetenv("TERM");
}

}  // namespace
