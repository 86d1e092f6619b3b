/*
 * Carries out the slower writes on the 80 x 25 grid: the screen's edge, control bytes, scrolling,
 * clearing and rectangle copies. The inline writers in the header hand over here when a byte may
 * wrap, scroll or move the cursor. Both share the cells, cursor and attribute, and whatever
 * changes cells also raises the version that presenters compare.
 */
#include "platform/screen.hpp"

#include <cstring>

namespace platform {

void Screen::set(int col, int row, Cell c) {
  cells_[(row - 1) * kCols + col - 1] = c;
  ++version_;
}

void Screen::scroll_up() {
  // Source and target rows overlap, so this needs memmove. The freed bottom row takes the current
  // attribute, not the default one.
  std::memmove(cells_, cells_ + kCols, sizeof(Cell) * (kRows - 1) * kCols);
  for (int c = 0; c < kCols; ++c) cells_[(kRows - 1) * kCols + c] = Cell{' ', attr_};
  ++version_;
}

int Screen::put_part(const uint8_t* s, int n, bool keep_attr) {
  // Column 80 is left out, since a byte there wraps: at column 78 the room is 2, for columns 78
  // and 79.
  const int room = kCols - cx_;
  if (n > room) n = room;
  Cell* cell = &cells_[cursor_cell()];
  const uint8_t attr = attr_;
  int k = 0;
  for (; k < n; ++k) {
    const uint8_t b = s[k];
    if (moves_cursor(b)) break;
    cell[k].ch = b;
    if (!keep_attr) cell[k].attr = attr;
  }
  ++version_;
  cx_ += k;
  return k;
}

// Only a printed byte or a scroll raises the version; bare cursor moves leave it, as the cells
// stay the same.
bool Screen::put_at_edge(uint8_t b, bool keep_attr, bool crlf) {
  switch (b) {
    case 7:
      return true;
    case '\r':
      cx_ = 1;
      break;
    case '\n':
      if (crlf) cx_ = 1;
      if (++cy_ > kRows) {
        scroll_up();
        cy_ = kRows;
      }
      break;
    case '\b':
      if (cx_ > 1) --cx_;
      break;
    default: {
      const Cell& old = at(cx_, cy_);
      set(cx_, cy_, Cell{b, keep_attr ? old.attr : attr_});
      if (++cx_ > kCols) {
        cx_ = 1;
        if (++cy_ > kRows) {
          scroll_up();
          cy_ = kRows;
        }
      }
    }
  }
  return false;
}

void Screen::fill(Cell* from, int n, Cell c) {
  for (int k = 0; k < n; ++k) from[k] = c;
  ++version_;
}

void Screen::clrscr() {
  fill(cells_, kRows * kCols, Cell{' ', attr_});
  cx_ = cy_ = 1;
}

void Screen::clreol() {
  // The + 1 counts the cursor's own cell: at column 80 one cell is blanked.
  fill(&cells_[cursor_cell()], kCols - cx_ + 1, Cell{' ', attr_});
}

bool Screen::movetext(int left, int top, int right, int bottom, int nl, int nt) {
  auto on = [](int c, int r) { return c >= 1 && c <= kCols && r >= 1 && r <= kRows; };
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 1 || h < 1 || !on(left, top) || !on(right, bottom) || !on(nl, nt) ||
      !on(nl + w - 1, nt + h - 1))
    return false;
  // Row by row, in the order that reads every source row before it is overwritten: the same as a
  // copy through a buffer.
  const size_t bytes = sizeof(Cell) * static_cast<size_t>(w);
  bool changed = false;
  for (int k = 0; k < h; ++k) {
    const int r = nt > top ? h - 1 - k : k;
    Cell* to = &cells_[(nt - 1 + r) * kCols + nl - 1];
    const Cell* from = &cells_[(top - 1 + r) * kCols + left - 1];
    if (std::memcmp(to, from, bytes) == 0) continue;
    // Within one row the two spans may overlap sideways, which the row order cannot help, hence
    // memmove.
    std::memmove(to, from, bytes);
    changed = true;
  }
  version_ += changed;
  return true;
}

bool Screen::puttext(int left, int top, int right, int bottom, const uint8_t* source) {
  if (left < 1 || top < 1 || right > kCols || bottom > kRows || right < left || bottom < top)
    return false;
  static_assert(sizeof(Cell) == 2, "a cell is its byte and its attribute");
  const size_t bytes = sizeof(Cell) * static_cast<size_t>(right - left + 1);
  if (left == 1 && right == kCols) {  // whole rows: one run of cells
    std::memcpy(static_cast<void*>(&cells_[(top - 1) * kCols]), source,
                bytes * static_cast<size_t>(bottom - top + 1));
    ++version_;
    return true;
  }
  for (int r = top; r <= bottom; ++r, source += bytes)
    std::memcpy(static_cast<void*>(&cells_[(r - 1) * kCols + left - 1]), source, bytes);
  ++version_;
  return true;
}

void Screen::clear() {
  for (Cell& cell : cells_) cell = Cell{};
  cx_ = cy_ = 1;
  attr_ = 0x07;
  // Counts on instead of restarting at 0, so a presenter cannot mistake the blank screen for an
  // earlier one.
  ++version_;
}

}  // namespace platform
