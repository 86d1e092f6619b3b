#include "platform/screen.hpp"

namespace platform {

void Screen::gotoxy(int col, int row) {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  cx_ = col;
  cy_ = row;
}

void Screen::set(int col, int row, Cell c) {
  Cell& cell = cells_[row - 1][col - 1];
  if (cell == c) return;
  cell = c;
  ++version_;
}

void Screen::scroll_up() {
  for (int r = 0; r < kRows - 1; ++r)
    for (int c = 0; c < kCols; ++c) cells_[r][c] = cells_[r + 1][c];
  for (int c = 0; c < kCols; ++c) cells_[kRows - 1][c] = Cell{' ', attr_};
  ++version_;
}

bool Screen::put_at_edge(uint8_t b, bool keep_attr, bool crlf) {
  switch (b) {
    case 7:
      return true;
    case '\r':
      cx_ = 1;
      return false;
    case '\n':
      if (crlf) cx_ = 1;
      if (++cy_ > kRows) {
        scroll_up();
        cy_ = kRows;
      }
      return false;
    case '\b':
      if (cx_ > 1) --cx_;
      return false;
    default:
      break;
  }
  const Cell& old = at(cx_, cy_);
  set(cx_, cy_, Cell{b, keep_attr ? old.attr : attr_});
  if (++cx_ > kCols) {
    cx_ = 1;
    if (++cy_ > kRows) {
      scroll_up();
      cy_ = kRows;
    }
  }
  return false;
}

void Screen::clrscr() {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) set(c, r, Cell{' ', attr_});
  cx_ = cy_ = 1;
}

void Screen::clreol() {
  for (int c = cx_; c <= kCols; ++c) set(c, cy_, Cell{' ', attr_});
}

bool Screen::movetext(int left, int top, int right, int bottom, int nl, int nt) {
  auto on = [](int c, int r) { return c >= 1 && c <= kCols && r >= 1 && r <= kRows; };
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 1 || h < 1 || !on(left, top) || !on(right, bottom) || !on(nl, nt) ||
      !on(nl + w - 1, nt + h - 1))
    return false;
  Cell buf[kRows][kCols];
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) buf[r][c] = at(left + c, top + r);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) set(nl + c, nt + r, buf[r][c]);
  return true;
}

void Screen::clear() {
  for (auto& row : cells_)
    for (auto& cell : row) cell = Cell{};
  cx_ = cy_ = 1;
  attr_ = 0x07;
  ++version_;
}

}  // namespace platform
