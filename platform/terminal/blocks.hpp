#pragma once
// The graphics screen as coloured text cells: each cell shows two samples of the frame, its upper
// and lower half (or one sample per cell where half-blocks cannot be drawn).
//
// The frame is sampled, not averaged: averaging smears the squares of the field and thins the
// one-pixel marker away. Samples stand a whole number of pixels apart (at 80 x 25 cells, 8 x 10
// pixels per half-cell), so squares of a size that is a multiple of that spacing come out exact,
// and every square at least one sample large shows at least once. A sample holding any pixel of a
// one-pixel line takes that line's colour, so the marker is never lost.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine.hpp"

namespace platform::terminal {

struct BlockGrid {
  int pitch_x = 1, pitch_y = 1;  // frame pixels per sample
  int width = 0, height = 0;     // samples across and down
  int per_cell = 2;              // samples down per text cell
  int left = 0, top = 0;         // terminal cell (0-based) of the grid's top-left sample
  std::vector<uint8_t> colour;   // VGA colours, row by row; `height` rows of `width`

  uint8_t at(int sx, int sy) const { return colour[static_cast<std::size_t>(sy) * width + sx]; }
  // Text cells the grid covers, across and down.
  int cell_rows() const { return (height + per_cell - 1) / per_cell; }
};

// Samples `frame` for a terminal of `cols` x `rows` cells (both at least 1), `per_cell` (1 or 2)
// samples to a cell's height, the grid centred in the terminal.
BlockGrid sample_blocks(const Frame& frame, int cols, int rows, int per_cell);

}  // namespace platform::terminal
