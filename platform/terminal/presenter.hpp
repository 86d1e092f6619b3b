#pragma once
// Keeps what the terminal shows of the text screen, so only the cells that changed are sent.

#include <cstdint>

#include "platform/cursor.hpp"
#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace platform::terminal {

// Where the changes go: the terminal, or a test's record.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // Draws `cell` at 1-based (col, row) of the 80 x 25 screen.
  virtual void cell(int col, int row, Cell c) = 0;
  // Puts the terminal's cursor at (col, row), shown or hidden.
  virtual void cursor(int col, int row, bool shown) = 0;
};

// The terminal's cursor stands on the model's cursor and shows where the PC's would.
using platform::cursor_shown;

class Presenter {
 public:
  // Sends to `out` the cells of `screen` that differ from what was sent before, then the
  // cursor if it moved or changed. Returns false when nothing at all changed.
  bool update(const Screen& screen, const ShowState& state, CellSink& out);
  // The terminal lost what it showed (cleared, resized, covered by a picture): the next
  // update sends every cell.
  void invalidate() { valid_ = false; }

 private:
  Cell shown_[kRows][kCols];
  bool valid_ = false;
  uint64_t version_ = 0;
  int cursor_col_ = 0, cursor_row_ = 0;
  bool cursor_on_ = false;
};

}  // namespace platform::terminal
