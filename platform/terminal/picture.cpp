#include "platform/terminal/picture.hpp"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/terminal/blocks.hpp"
#include "platform/terminal/palette.hpp"
#include "platform/terminal/pixels.hpp"

namespace platform::terminal {

namespace {

// Colour pairs of the picture: numbers from kFirstPair up, so the text screen's own pairs below
// are never touched. Terminals with few pairs give the picture their upper half.
constexpr int kFirstPair = 200;

enum class Mode { kBlocks, kCells, kSixel, kKitty };

struct State {
  PixelMode pixels = PixelMode::kNone;  // what the terminal can show as real pixels
  bool half_blocks = true;              // U+2580 can be drawn one column wide
  Mode shown = Mode::kBlocks;           // how the picture now on the terminal was drawn
  bool open = false;
  int next_pair = kFirstPair;
  const WINDOW* screen = nullptr;  // the ncurses screen the pairs below were made on
  short pair_of[256][256];         // terminal (fg, bg) colours to pair, 0 where none yet
};

State& state() {
  static State s;
  return s;
}

// Decided each time the picture opens. GORVEL_PICTURE=blocks|sixel|kitty overrides what the
// environment suggests.
void choose() {
  State& s = state();
  const char* force = std::getenv("GORVEL_PICTURE");
  if (force && std::strcmp(force, "blocks") == 0)
    s.pixels = PixelMode::kNone;
  else if (force && std::strcmp(force, "sixel") == 0)
    s.pixels = PixelMode::kSixel;
  else if (force && std::strcmp(force, "kitty") == 0)
    s.pixels = PixelMode::kKitty;
  else
    s.pixels = detect_pixel_mode();
  s.half_blocks = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 && wcwidth(L'\u2580') == 1;
}

void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t k = ::write(STDOUT_FILENO, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
}

// The text screen's own inks, so the picture's colours are the board's: the nearest fixed
// entries on 256-colour terminals, the ANSI sixteen, or eight with bold for the bright half.
const Ink& ink(int c) {
  static Ink inks[16];
  static int made_for = -1;
  if (made_for != COLORS) {
    made_for = COLORS;
    for (int k = 0; k < 16; ++k) inks[k] = ink_for(k, COLORS);
  }
  return inks[c & 15];
}

// The pair showing terminal colours (fg, bg), made on first use; 0 when the pairs ran out.
int pair(int fg, int bg) {
  State& s = state();
  short& p = s.pair_of[fg & 255][bg & 255];
  if (p == 0) {
    const int first = COLOR_PAIRS > kFirstPair + 64 ? kFirstPair : COLOR_PAIRS / 2;
    if (s.next_pair < first) s.next_pair = first;
    if (s.next_pair >= COLOR_PAIRS || s.next_pair > 32767) return 0;
    if (init_pair(static_cast<short>(s.next_pair), static_cast<short>(fg),
                  static_cast<short>(bg)) == ERR)
      return 0;
    p = static_cast<short>(s.next_pair++);
  }
  return p;
}

// One text cell of the block picture: `top` over `bottom`, both VGA colours. The upper half
// block carries the top sample in its foreground; where the terminal has no bright backgrounds
// the lower half block takes the bright one instead.
void put_cell(int row, int col, int top, int bottom, bool half_blocks) {
  wchar_t glyph[2] = {half_blocks ? L'\u2580' : L' ', 0};
  int fg = top, bg = half_blocks ? bottom : top;
  if (half_blocks && ink(bottom).bold && !ink(top).bold) {
    glyph[0] = L'\u2584';
    fg = bottom;
    bg = top;
  }
  attr_t attr = A_NORMAL;
  if (!half_blocks && ink(top).bold) {
    glyph[0] = L'#';  // no bright background: a bright glyph on black instead
    bg = 0;
  }
  if (ink(fg).bold) attr |= A_BOLD;
  if (ink(fg).dim) attr |= A_DIM;
  cchar_t cell;
  setcchar(&cell, glyph, attr, static_cast<short>(pair(ink(fg).fg, ink(bg).fg)), nullptr);
  mvadd_wch(row, col, &cell);
}

void fill_black(int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) put_cell(r, c, 0, 0, false);
}

void show_blocks(const Frame& frame, int rows, int cols, bool half_blocks) {
  const BlockGrid b = sample_blocks(frame, cols, rows, half_blocks ? 2 : 1);
  fill_black(rows, cols);
  for (int cr = 0; cr < b.cell_rows(); ++cr)
    for (int sx = 0; sx < b.width; ++sx) {
      const int sy = cr * b.per_cell;
      const int top = b.at(sx, sy);
      const int bottom = b.per_cell == 2 && sy + 1 < b.height ? b.at(sx, sy + 1) : 0;
      put_cell(b.top + cr, b.left + sx, top, b.per_cell == 2 ? bottom : top, half_blocks);
    }
  refresh();
}

// Real pixels: the terminal painted black through ncurses first, then the image written at its
// top-left cell. The image keeps off the last row, so no terminal scrolls when it ends.
bool show_pixels(const Frame& frame, int rows, int cols, PixelMode mode) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel == 0 || ws.ws_ypixel == 0 ||
      ws.ws_col == 0 || ws.ws_row == 0 || rows < 2)
    return false;
  const int cell_w = ws.ws_xpixel / ws.ws_col, cell_h = ws.ws_ypixel / ws.ws_row;
  if (cell_w < 1 || cell_h < 1) return false;
  const PixelPicture pic = encode_pixels(frame, mode, cols, rows - 1, cell_w, cell_h);
  if (pic.bytes.empty()) return false;
  fill_black(rows, cols);
  clearok(curscr, TRUE);  // the terminal's cursor is wherever the last image left it
  refresh();
  char at[32];
  const int n = std::snprintf(at, sizeof at, "\x1b[%d;%dH", (rows - 1 - pic.rows) / 2 + 1,
                              (cols - pic.cols) / 2 + 1);  // CUP: the image's top-left cell
  write_all(at, static_cast<size_t>(n));
  write_all(pic.bytes.data(), pic.bytes.size());
  return true;
}

}  // namespace

void show_picture(const Frame& frame, int rows, int cols) {
  State& s = state();
  if (!s.open) choose();
  if (s.screen != stdscr) {
    s.screen = stdscr;
    s.next_pair = kFirstPair;
    std::memset(s.pair_of, 0, sizeof s.pair_of);
  }
  if (rows < 1 || cols < 1) return;
  if (s.open && s.shown == Mode::kKitty) write_all(kKittyDeleteAll, sizeof kKittyDeleteAll - 1);
  s.open = true;
  curs_set(0);
  if (s.pixels != PixelMode::kNone && show_pixels(frame, rows, cols, s.pixels)) {
    s.shown = s.pixels == PixelMode::kKitty ? Mode::kKitty : Mode::kSixel;
    return;
  }
  s.shown = s.half_blocks ? Mode::kBlocks : Mode::kCells;
  show_blocks(frame, rows, cols, s.half_blocks);
}

// The text screen is drawn again in full after this: ncurses forgets what the terminal shows and
// clears it, which also wipes sixel pixels; kitty images live apart from the text and are
// deleted.
void close_picture() {
  State& s = state();
  if (!s.open) return;
  s.open = false;
  if (s.shown == Mode::kKitty) write_all(kKittyDeleteAll, sizeof kKittyDeleteAll - 1);
  erase();
  clearok(curscr, TRUE);
}

}  // namespace platform::terminal
