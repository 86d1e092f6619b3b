#include "platform/terminal/presenter.hpp"

namespace platform::terminal {

bool Presenter::update(const Screen& screen, const ShowState& state, CellSink& out) {
  int col = screen.cursor_x(), row = screen.cursor_y();
  bool on = cursor_shown(screen, state);
  bool cursor_changed = !valid_ || col != cursor_col_ || row != cursor_row_ || on != cursor_on_;
  bool cells_may_differ = !valid_ || screen.version() != version_;
  if (!cells_may_differ && !cursor_changed) return false;

  bool sent = false;
  if (cells_may_differ) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) {
        const Cell& cell = screen.at(c, r);
        Cell& was = shown_[r - 1][c - 1];
        if (valid_ && cell == was) continue;
        out.cell(c, r, cell);
        was = cell;
        sent = true;
      }
    version_ = screen.version();
  }
  if (sent || cursor_changed) out.cursor(col, row, on);
  valid_ = true;
  cursor_col_ = col;
  cursor_row_ = row;
  cursor_on_ = on;
  return sent || cursor_changed;
}

}  // namespace platform::terminal
