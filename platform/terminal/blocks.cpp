/*
 * Turns a frame into a centred grid of colours: the pitch is settled first, size and margins
 * follow from it, and each sample then takes the colour of one pixel.
 */
#include "platform/terminal/blocks.hpp"

#include <algorithm>

namespace platform::terminal {

namespace {

int ceil_div(int a, int b) {
  return (a + b - 1) / b;
}

// The colour of the first pixel of a line in the sample's area; -1 when it holds none.
int line_colour(const Frame& frame, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (frame.on_line(x, y)) return frame.px[y][x];
  return -1;
}

}  // namespace

BlockGrid sample_blocks(const Frame& frame, int cols, int rows, int per_cell) {
  BlockGrid b;
  b.per_cell = per_cell;
  // Rounding up keeps the grid no wider than `cols`, so `left` cannot go negative; `max` keeps the
  // divisor above zero.
  b.pitch_x = ceil_div(Frame::kWidth, std::max(cols, 1));
  b.pitch_y = ceil_div(Frame::kHeight, std::max(rows, 1) * per_cell);
  b.width = ceil_div(Frame::kWidth, b.pitch_x);
  b.height = ceil_div(Frame::kHeight, b.pitch_y);
  b.left = (cols - b.width) / 2;
  b.top = (rows - b.cell_rows()) / 2;
  b.colour.resize(static_cast<std::size_t>(b.width) * b.height);
  for (int sy = 0; sy < b.height; ++sy) {
    const int y0 = sy * b.pitch_y, y1 = std::min(y0 + b.pitch_y, Frame::kHeight);
    // The last row of samples may be cut short: with a pitch of 10 and 3 pixel rows left, the
    // middle at offset 5 is pulled back to the frame's last row.
    const int yc = std::min(y0 + b.pitch_y / 2, Frame::kHeight - 1);
    for (int sx = 0; sx < b.width; ++sx) {
      const int x0 = sx * b.pitch_x, x1 = std::min(x0 + b.pitch_x, Frame::kWidth);
      const int xc = std::min(x0 + b.pitch_x / 2, Frame::kWidth - 1);
      const int line = line_colour(frame, x0, y0, x1, y1);
      b.colour[static_cast<std::size_t>(sy) * b.width + sx] =
          static_cast<uint8_t>(line >= 0 ? line : frame.px[yc][xc]);
    }
  }
  return b;
}

}  // namespace platform::terminal
