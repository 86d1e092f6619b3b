#include "platform/window/presenter.hpp"

#include "platform/cursor.hpp"

namespace platform::window {

namespace {

// The VGA's 70 frames a second: the attribute blink shows 16 frames and hides 16, the cursor
// toggles every 8.
constexpr int kFramesPerSecond = 70;
constexpr int kCursorFrames = 8;
constexpr int kBlinkFrames = 16;

int64_t phase_start_ms(int64_t phase) {
  const int64_t frame = phase * kCursorFrames;
  return (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

// Whether blinking glyphs show in a phase of the cursor's (not negative).
bool blink_phase(int64_t phase) {
  return phase / (kBlinkFrames / kCursorFrames) % 2 == 0;
}

}  // namespace

void Presenter::mark_row(int row) {
  if (row >= 1 && row <= kRows) row_dirty_[row - 1] = true;
}

int64_t Presenter::phase_at(int64_t ms) {
  return ms * kFramesPerSecond / 1000 / kCursorFrames;
}

bool Presenter::take(const Screen& screen, const ShowState& state) {
  if (current_ && &screen == screen_seen_ && screen.version() == version_seen_ &&
      screen.cursor_x() == cursor_col_ && screen.cursor_y() == cursor_row_ &&
      state.line_input == line_input_)
    return false;
  screen_seen_ = &screen;
  version_seen_ = screen.version();
  const int ink = cursor_ink(screen, state);
  // A game that writes again what it showed already (a clock at each of its ticks) changes
  // nothing to draw.
  bool changed = !current_ || cursor_col_ != screen.cursor_x() ||
                 cursor_row_ != screen.cursor_y() || line_input_ != state.line_input ||
                 cursor_ink_ != ink;
  if (changed) {
    // The rows the cursor leaves and comes to.
    mark_row(cursor_row_);
    mark_row(screen.cursor_y());
  }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Cell cell = screen.at(c + 1, r + 1);
      if (cell == cells_[r][c]) continue;
      cells_[r][c] = cell;
      changed = true;
      row_dirty_[r] = true;
    }
  if (!changed) return false;
  cursor_col_ = screen.cursor_x();
  cursor_row_ = screen.cursor_y();
  line_input_ = state.line_input;
  cursor_ink_ = ink;
  blinks_ = false;
  for (int r = 0; r < kRows; ++r) {
    row_blinks_[r] = false;
    for (int c = 0; c < kCols; ++c) {
      const Cell cell = cells_[r][c];
      if (!(cell.attr & kBlink)) continue;
      row_blinks_[r] = true;
      if ((cell.attr & 0x0F) != ((cell.attr >> 4) & 7))
        for (int y = 0; y < Font::kHeight && !blinks_; ++y) blinks_ = cell_row(font_, cell.ch, y);
    }
  }
  current_ = true;
  return true;
}

int Presenter::draw(int64_t now_ms, Painter& painter, Rect* out, bool runs) {
  if (!current_) return 0;
  const int64_t phase = phase_at(now_ms);
  const bool blink_on = blink_phase(phase);
  const bool cursor_on = phase % 2 == 0 && cursor_ink_ >= 0;
  // Only the rows where something changed are looked at: cells the game wrote, the cursor's
  // way, and blinking when it turned.
  const bool blink_turned = phase_drawn_ < 0 || blink_phase(phase) != blink_phase(phase_drawn_);
  const bool cursor_turned = phase_drawn_ < 0 || phase % 2 != phase_drawn_ % 2;
  int n = 0;
  for (int r = 0; r < kRows; ++r) {
    const bool look_at = !shown_valid_ || row_dirty_[r] || (blink_turned && row_blinks_[r]) ||
                         (cursor_turned && r + 1 == cursor_row_);
    row_dirty_[r] = false;
    if (!look_at) continue;
    int first = -1, last = -1, next = -1;
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = cells_[r][c];
      Look look;
      look.ch = cell.ch;
      look.bg = (cell.attr >> 4) & 7;
      look.fg = (cell.attr & kBlink) && !blink_on ? look.bg : cell.attr & 0x0F;
      if (cursor_on && c + 1 == cursor_col_ && r + 1 == cursor_row_)
        look.cursor = static_cast<int8_t>(cursor_ink_);
      if (shown_valid_ && look == shown_[r][c]) continue;
      shown_[r][c] = look;
      const Rect at = painter.cell(font_, c, r, look);
      // A cell that does not follow the last one changed begins a run of its own.
      if (runs && first >= 0 && c != next) {
        ++n;
        first = -1;
      }
      if (first < 0) first = at.x;
      last = at.x + at.w;
      next = c + 1;
      out[n] = {first, at.y, last - first, at.h};
    }
    if (first >= 0) ++n;
  }
  shown_valid_ = true;
  phase_drawn_ = phase;
  return n;
}

bool Presenter::due(int64_t now_ms) const {
  if (!current_) return false;
  const int64_t phase = phase_at(now_ms);
  if (phase == phase_drawn_) return false;
  if (phase_drawn_ < 0) return true;
  // Only a cursor that shows toggles, and only glyphs that blink turn: with neither, a new
  // phase changes no pixel.
  const bool cursor = cursor_ink_ >= 0 && phase % 2 != phase_drawn_ % 2;
  const bool blink = blinks_ && blink_phase(phase) != blink_phase(phase_drawn_);
  return cursor || blink;
}

int64_t Presenter::next_change(int64_t now_ms) const {
  if (!current_) return -1;
  const int64_t phase = phase_at(now_ms);
  int64_t t = -1;
  if (cursor_ink_ >= 0) t = phase_start_ms(phase + 1);
  // Blinking changes every other phase of the cursor's.
  if (blinks_) {
    const int64_t at = phase_start_ms(phase + (phase % 2 ? 1 : 2));
    if (t < 0 || at < t) t = at;
  }
  return t;
}

}  // namespace platform::window
