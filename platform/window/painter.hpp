#pragma once
// Draws the text screen as the VGA drew it (80 x 25 cells of 9 x 16 pixels, 720 x 400) and the
// 640 x 480 picture into a window's pixels, both shown at 4:3 as a VGA monitor showed them,
// centred on black.

#include <cstdint>
#include <vector>

#include "platform/machine.hpp"
#include "platform/window/font.hpp"

namespace platform::window {

constexpr int kCellWidth = 9;
constexpr int kTextWidth = kCols * kCellWidth;      // 720
constexpr int kTextHeight = kRows * Font::kHeight;  // 400
// The VGA's text cursor: scan lines 13 and 14 of the 16 of a cell.
constexpr int kCursorTop = 13;
constexpr int kCursorBottom = 14;

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};

// How the VGA's pixels become the window's.
enum class Scaling {
  // The window filled at 4:3: each pixel made a whole number of pixels wide and high, as many as
  // fit, and that smoothed to the final size. Every line of a glyph shows at every size.
  kSharp,
  // Nearest-neighbour at the largest whole multiple of 720 x 540 that fits (below it, filled).
  kWhole,
  // The VGA's own pixels one for one over the whole target, for one that scales them itself
  // (a web page's canvas).
  kNative,
};

// Where the 4:3 picture stands in a window of `w` x `h` pixels.
Rect fit(int w, int h, Scaling scaling);

// How one cell looks: what is drawn there, once blinking and the cursor are taken into account.
struct Look {
  uint8_t ch = ' ';
  uint8_t fg = 0, bg = 0;  // colours 0-15; fg is bg while blinking hides the glyph
  int8_t cursor = -1;      // the cursor's colour, or -1 when it does not show here
  bool operator==(const Look&) const = default;
};

// The glyph's pixels of one row of a cell: bit 8 the leftmost of the nine. The ninth column is
// blank but for the line-drawing bytes 0xC0-0xDF, which repeat the eighth, so frames join.
uint16_t cell_row(const Font& font, uint8_t ch, int y);

class Painter {
 public:
  explicit Painter(Scaling scaling = Scaling::kSharp) : scaling_(scaling) {}

  // Draws into `px` (`pitch` bytes a row) of a window of `w` x `h` pixels of 32 bits, in
  // which `colours` are the 16 VGA colours as stored there. With `px` null the painter keeps
  // no window's pixels: it keeps what it draws at the VGA's own resolution, and `render` makes
  // any part of the window from that when it is to be shown.
  void target(uint32_t* px, int pitch, int w, int h, const uint32_t colours[16]);
  const Rect& area() const { return area_; }
  Scaling scaling() const { return scaling_; }

  // The whole window black.
  void clear();
  // Draws the cell at (col, row), 0-based; returns where it is in the window.
  Rect cell(const Font& font, int col, int row, const Look& look);
  // The picture over the whole area.
  void picture(const Frame& frame);
  // The window's pixels within `r` as drawn so far, black outside the area, into `out` (the
  // pixel at r's corner; `pitch` pixels a row).
  void render(const Rect& r, uint32_t* out, int pitch) const;

 private:
  // Rows of output that source row `y` of `rows` covers get the pixels of `line`.
  void fill_rows(const std::vector<int>& rows, int y, const uint32_t* line, int x, int w);

  // The sharp scaling's steps: the screen at whole multiples in `src_` (colour numbers), and
  // from it the window's pixels over a rectangle of the area.
  struct Taps {
    std::vector<int> first;        // the first source pixel an output pixel takes from
    std::vector<uint8_t> count;    // how many it takes from
    std::vector<uint16_t> weight;  // their shares of 256, `most` to an output pixel
    int most = 0;
  };
  static Taps box(int n, int m);
  enum class Source { kNone, kText, kPicture };
  void source(Source kind);
  // Output rows `y0` to `y1` and columns `x0` to `x1` of the area, from `src_`, into `out` (the
  // area's first pixel of the first of those rows, `pitch` pixels a row).
  void resample(int x0, int y0, int x1, int y1, uint32_t* out, int pitch) const;
  // The same at whole-number scales: every output pixel shows the source pixel under it.
  void nearest(int x0, int y0, int x1, int y1, uint32_t* out, int pitch) const;
  Rect cell_sharp(const Font& font, int col, int row, const Look& look);
  // Where a cell is in the window at the sharp scaling: every output pixel that takes from it.
  Rect sharp_rect(int col, int row) const;
  Rect cell_kept(const Font& font, int col, int row, const Look& look);
  // Source rows `j` to `j` + `n` - 1, pixels `i0` to `i1` at least, `sw_` bytes apart: from
  // `src_`, or made from what is kept where the painter has no window's pixels (with some of
  // those after them up to row `last`, which the next output rows take).
  const uint8_t* source_rows(int j, int n, int i0, int i1, int last) const;
  static constexpr int kMadeAhead = 8;
  uint32_t* area_at(int y) const {
    return px_ + static_cast<size_t>(area_.y + y) * pitch_ + area_.x;
  }

  Scaling scaling_;

  uint32_t* px_ = nullptr;
  int pitch_ = 0;  // in pixels
  int w_ = 0, h_ = 0;
  uint32_t colours_[16] = {};
  Rect area_ = {0, 0, 0, 0};
  // Output column (row) where source column (row) i starts, within the area, for the text
  // (720 x 400) and the picture (640 x 480); one more entry marks the end.
  std::vector<int> text_x_, text_y_, picture_x_, picture_y_;
  std::vector<uint32_t> line_;

  Source kind_ = Source::kNone;
  std::vector<uint8_t> src_;
  int sw_ = 0, sh_ = 0, kx_ = 1, ky_ = 1;
  Taps taps_x_, taps_y_;
  // Kept at whole-number scales without the window's pixels: the source pixel each output
  // column (row) of the area shows.
  std::vector<int> from_x_, from_y_;
  // Without the window's pixels, what is drawn is kept as it was asked for (each cell's look,
  // the picture, which must then last until it is replaced or cleared), and the source rows an
  // output row takes from are made as they are needed.
  const Font* font_ = nullptr;
  Look looks_[kRows][kCols];
  const Frame* frame_ = nullptr;
  mutable std::vector<uint8_t> made_;
  mutable int made_j_ = -1, made_n_ = 0, made_i0_ = 0, made_i1_ = 0;
};

}  // namespace platform::window
