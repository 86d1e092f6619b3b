#pragma once
// Keeps what the VGA text screen shows in a window's pixels, so only the cells whose look
// changed are drawn: by the game, by blinking or by the cursor, at the VGA's 70 frames a second.
// Knows nothing of how the pixels reach the display, so any machine that has a painter can use
// it.

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/screen.hpp"
#include "platform/window/font.hpp"
#include "platform/window/painter.hpp"

namespace platform::window {

class Presenter {
 public:
  explicit Presenter(const Font& font) : font_(font) {}

  // Takes the screen the game presents. False when it is what was taken last.
  bool take(const Screen& screen, const ShowState& state);
  // Draws with `painter`, as they look at `now_ms`, the cells whose look differs from what it
  // drew before; puts into `rows` where each row of changed cells is (at most kRows) and
  // returns how many there are.
  int draw(int64_t now_ms, Painter& painter, Rect* rows) {
    return draw(now_ms, painter, rows, false);
  }
  // The same, with a rectangle for each run of neighbouring cells that changed (at most
  // kMaxRuns), so that what is sent on is only what changed.
  static constexpr int kMaxRuns = kRows * ((kCols + 1) / 2);
  int draw_runs(int64_t now_ms, Painter& painter, Rect* runs) {
    return draw(now_ms, painter, runs, true);
  }
  // True when blinking or the cursor changed what shows since the last draw.
  bool due(int64_t now_ms) const;
  // When blinking or the cursor next changes what shows; -1 when nothing would change.
  int64_t next_change(int64_t now_ms) const;

  // What was drawn is gone (a new surface): the next draw draws every cell.
  void invalidate() { shown_valid_ = false; }
  // The screen is gone until the game presents it again (a picture was shown).
  void forget() {
    current_ = false;
    shown_valid_ = false;
  }
  bool current() const { return current_; }
  // What was taken last: the cells, the cursor's place and whether a line is being typed.
  const Cell& cell(int col, int row) const { return cells_[row - 1][col - 1]; }
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  bool line_input() const { return line_input_; }

  // The cursor's phase at `ms`: it toggles every 8 frames, blinking every 16.
  static int64_t phase_at(int64_t ms);

 private:
  const Font& font_;
  Cell cells_[kRows][kCols];
  int cursor_col_ = 1, cursor_row_ = 1;
  int cursor_ink_ = -1;  // the cursor's colour, -1 where it does not show
  bool line_input_ = false;
  const Screen* screen_seen_ = nullptr;
  uint64_t version_seen_ = 0;
  bool current_ = false;
  Look shown_[kRows][kCols];
  bool shown_valid_ = false;
  int64_t phase_drawn_ = -1;
  bool blinks_ = false;  // a glyph that blinks shows on the screen
  // Rows (0-based) whose cells or cursor changed since the last draw, and those that hold a
  // cell with the blink bit.
  bool row_dirty_[kRows] = {};
  bool row_blinks_[kRows] = {};
  void mark_row(int row);  // 1-based, as the cursor's
  int draw(int64_t now_ms, Painter& painter, Rect* out, bool runs);
};

}  // namespace platform::window
