#include "platform/terminal/picture.hpp"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/io.hpp"
#include "platform/terminal/blocks.hpp"
#include "platform/terminal/pixel_module.hpp"

namespace platform::terminal {

namespace {

// Colour pairs of the picture: numbers from kFirstPair up, so the text screen's own pairs below
// are never touched. Terminals with few pairs give the picture their upper half.
constexpr int kFirstPair = 200;

}  // namespace

Picture::Picture(const Ink* inks, bool half_blocks, std::string module)
    : inks_(inks), half_blocks_(half_blocks), module_(std::move(module)) {}

Picture::~Picture() = default;

// Decided each time the picture opens. GORVEL_PICTURE=blocks|sixel|kitty overrides what the
// environment suggests.
void Picture::choose() {
  const char* force = std::getenv("GORVEL_PICTURE");
  if (force && std::strcmp(force, "blocks") == 0)
    pixels_ = PixelMode::kNone;
  else if (force && std::strcmp(force, "sixel") == 0)
    pixels_ = PixelMode::kSixel;
  else if (force && std::strcmp(force, "kitty") == 0)
    pixels_ = PixelMode::kKitty;
  else
    pixels_ = module_pixel_mode(module_);
}

// The pair showing terminal colours (fg, bg), made on first use; 0 when the pairs ran out.
int Picture::pair(int fg, int bg) {
  // Made on the first picture: most runs show none, and it is an eighth of a megabyte.
  if (!pair_of_) pair_of_.reset(new short[256 * 256]());
  short& p = pair_of_[(fg & 255) * 256 + (bg & 255)];
  if (p == 0) {
    const int first = COLOR_PAIRS > kFirstPair + 64 ? kFirstPair : COLOR_PAIRS / 2;
    if (next_pair_ < first) next_pair_ = first;
    if (next_pair_ >= COLOR_PAIRS || next_pair_ > 32767) return 0;
    if (init_pair(static_cast<short>(next_pair_), static_cast<short>(fg), static_cast<short>(bg)) ==
        ERR)
      return 0;
    p = static_cast<short>(next_pair_++);
  }
  return p;
}

// One text cell of the block picture: `top` over `bottom`, both VGA colours. The upper half
// block carries the top sample in its foreground; where the terminal has no bright backgrounds
// the lower half block takes the bright one instead.
void Picture::put_cell(int row, int col, int top, int bottom, bool half) {
  wchar_t glyph[2] = {half ? L'\u2580' : L' ', 0};
  int fg = top, bg = half ? bottom : top;
  if (half && ink(bottom).bold && !ink(top).bold) {
    glyph[0] = L'\u2584';
    fg = bottom;
    bg = top;
  }
  attr_t attr = A_NORMAL;
  if (!half && ink(top).bold) {
    glyph[0] = L'#';  // no bright background: a bright glyph on black instead
    bg = 0;
  }
  if (ink(fg).bold) attr |= A_BOLD;
  if (ink(fg).dim) attr |= A_DIM;
  cchar_t cell;
  setcchar(&cell, glyph, attr, static_cast<short>(pair(ink(fg).fg, ink(bg).fg)), nullptr);
  mvadd_wch(row, col, &cell);
}

void Picture::fill_black(int rows, int cols) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) put_cell(r, c, 0, 0, false);
}

void Picture::show_blocks(const Frame& frame, int rows, int cols) {
  const BlockGrid b = sample_blocks(frame, cols, rows, half_blocks_ ? 2 : 1);
  fill_black(rows, cols);
  for (int cr = 0; cr < b.cell_rows(); ++cr)
    for (int sx = 0; sx < b.width; ++sx) {
      const int sy = cr * b.per_cell;
      const int top = b.at(sx, sy);
      const int bottom = b.per_cell == 2 && sy + 1 < b.height ? b.at(sx, sy + 1) : 0;
      put_cell(b.top + cr, b.left + sx, top, b.per_cell == 2 ? bottom : top, half_blocks_);
    }
  refresh();
}

// Real pixels: the terminal painted black through ncurses first, then the image written at its
// top-left cell. The image keeps off the last row, so no terminal scrolls when it ends.
bool Picture::show_pixels(const Frame& frame, int rows, int cols) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel == 0 || ws.ws_ypixel == 0 ||
      ws.ws_col == 0 || ws.ws_row == 0 || rows < 2)
    return false;
  const int cell_w = ws.ws_xpixel / ws.ws_col, cell_h = ws.ws_ypixel / ws.ws_row;
  if (cell_w < 1 || cell_h < 1) return false;
  const PixelPicture pic =
      module_encode_pixels(module_, frame, pixels_, cols, rows - 1, cell_w, cell_h);
  if (pic.bytes.empty()) return false;
  fill_black(rows, cols);
  clearok(curscr, TRUE);  // the terminal's cursor is wherever the last image left it
  refresh();
  char at[32];
  const int n = std::snprintf(at, sizeof at, "\x1b[%d;%dH", (rows - 1 - pic.rows) / 2 + 1,
                              (cols - pic.cols) / 2 + 1);  // CUP: the image's top-left cell
  write_all(STDOUT_FILENO, at, static_cast<size_t>(n));
  write_all(STDOUT_FILENO, pic.bytes.data(), pic.bytes.size());
  return true;
}

void Picture::show(const Frame& frame, int rows, int cols) {
  if (!open_) choose();
  if (rows < 1 || cols < 1) return;
  if (open_ && shown_ == Mode::kKitty)
    write_all(STDOUT_FILENO, kKittyDeleteAll, sizeof kKittyDeleteAll - 1);
  open_ = true;
  curs_set(0);
  if (pixels_ != PixelMode::kNone && show_pixels(frame, rows, cols)) {
    shown_ = pixels_ == PixelMode::kKitty ? Mode::kKitty : Mode::kSixel;
    return;
  }
  shown_ = half_blocks_ ? Mode::kBlocks : Mode::kCells;
  show_blocks(frame, rows, cols);
}

// The text screen is drawn again in full after this: ncurses forgets what the terminal shows and
// clears it, which also wipes sixel pixels; kitty images live apart from the text and are
// deleted.
void Picture::close() {
  if (!open_) return;
  open_ = false;
  if (shown_ == Mode::kKitty) write_all(STDOUT_FILENO, kKittyDeleteAll, sizeof kKittyDeleteAll - 1);
  erase();
  clearok(curscr, TRUE);
}

}  // namespace platform::terminal
