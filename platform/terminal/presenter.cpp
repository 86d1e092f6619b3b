/*
 * Sends a sink only the difference between the text screen and a copy of what was last sent. The
 * screen's version number decides whether cells are compared at all; the cursor is checked on
 * every call. After an invalidation the copy counts for nothing and every cell goes out again.
 */
#include "platform/terminal/presenter.hpp"

#include <cstring>

namespace platform::terminal {

bool Presenter::update(const Screen& screen, const ShowState& state, CellSink& out) {
  int col = screen.cursor_x(), row = screen.cursor_y();
  bool on = cursor_shown(screen, state);
  bool cursor_changed = !valid_ || col != cursor_col_ || row != cursor_row_ || on != cursor_on_;
  bool cells_may_differ = !valid_ || screen.version() != version_;
  if (!cells_may_differ && !cursor_changed) return false;

  bool sent = false;
  if (cells_may_differ) {
    // Compared four cells at a time: an update changes a few cells here and there.
    constexpr int kRun = sizeof(uint64_t) / sizeof(Cell);
    static_assert(kCols % kRun == 0 && sizeof(Cell) == 2, "cells compared as plain bytes");
    for (int r = 1; r <= kRows; ++r) {
      const Cell* now = &screen.at(1, r);
      Cell* was = shown_[r - 1];
      for (int c = 0; c < kCols; c += kRun) {
        uint64_t a, b;
        std::memcpy(&a, now + c, sizeof a);
        std::memcpy(&b, was + c, sizeof b);
        // Four equal cells are skipped with one comparison; a run that differs is checked cell by
        // cell, so its unchanged cells are still not sent.
        if (valid_ && a == b) continue;
        for (int k = c; k < c + kRun; ++k) {
          if (valid_ && now[k] == was[k]) continue;
          out.cell(k + 1, r, now[k]);
          was[k] = now[k];
          sent = true;
        }
      }
    }
    version_ = screen.version();
  }
  // Comes after the cells, and also when the cursor itself is unchanged, since drawing cells may
  // have moved the terminal's cursor.
  if (sent || cursor_changed) out.cursor(col, row, on);
  valid_ = true;
  cursor_col_ = col;
  cursor_row_ = row;
  cursor_on_ = on;
  return sent || cursor_changed;
}

}  // namespace platform::terminal
