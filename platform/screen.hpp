#pragma once
// The PC's 80 x 25 colour text screen as a model: what the game wrote is exactly what is here,
// and presenters only show it.

#include <cstdint>
#include <cstring>

namespace platform {

constexpr int kCols = 80;
constexpr int kRows = 25;

// An attribute is the VGA text attribute: bits 0-3 foreground, bit 7 blink; the background
// bits 4-6 stay 0 (black) because nothing ever sets them.
constexpr uint8_t kBlink = 0x80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen() { clear(); }

  // 1-based (column, row); the cursor may stand on any cell.
  const Cell& at(int col, int row) const { return cells_[(row - 1) * kCols + col - 1]; }
  int cursor_x() const { return cx_; }
  int cursor_y() const { return cy_; }
  uint8_t attr() const { return attr_; }

  void gotoxy(int col, int row) {
    if (col < 1 || col > kCols || row < 1 || row > kRows) return;
    cx_ = col;
    cy_ = row;
  }
  void textcolor(int c) { attr_ = static_cast<uint8_t>(c & 0x8F); }

  // Writes one byte at the cursor as the console does: advances, wraps at column 80 and
  // scrolls after (80, 25). CR, LF and BS move the cursor; `crlf` makes LF also return to
  // column 1 (standard output). `keep_attr` writes the character only (standard output).
  // Returns true for byte 7, which rings the bell and moves nothing.
  // A byte that lands before column 80 takes the short way; the game's output is mostly those.
  bool put(uint8_t b, bool keep_attr, bool crlf) {
    if (cx_ < kCols && !moves_cursor(b)) {
      Cell& cell = cells_[cursor_cell()];
      cell.ch = b;
      if (!keep_attr) cell.attr = attr_;
      ++cx_;
      ++version_;
      return false;
    }
    return put_at_edge(b, keep_attr, crlf);
  }
  // Writes the first bytes of `s` (at most `n`) that `put` would place the short way: the run
  // that lands before column 80 and holds no byte that moves the cursor. Returns their count.
  // A whole run that fits is told by one look at its bytes, which the compiler folds away for a
  // text it knows, and written without a test a byte.
  // The bytes may lie anywhere, even in this screen's own memory as far as the compiler knows:
  // the state is read once into locals.
  [[gnu::always_inline]] int put_run(const uint8_t* s, int n, bool keep_attr) {
    const int cx = cx_, at = (cy_ - 1) * kCols + cx - 1;
    if (n > kCols - cx || any_moves_cursor(s, n)) return put_part(s, n, keep_attr);
    const uint8_t attr = attr_;
    const uint64_t version = version_;
    Cell* cell = &cells_[at];
#pragma GCC unroll 8
    for (int k = 0; k < n; ++k) {
      cell[k].ch = s[k];
      if (!keep_attr) cell[k].attr = attr;
    }
    version_ = version + 1;
    cx_ = cx + n;
    return n;
  }

  // Writes `height` rows of `width` bytes, row k from (col, row + k) on, as gotoxy and `put` of
  // each byte would, where that is plain: every row on the screen, no byte that moves the
  // cursor, and no scroll. False, and nothing written, where it is not.
  [[gnu::always_inline]] bool put_block(int col, int row, const uint8_t* s, int width, int height) {
    if (width < 1 || width > kCols || height < 1 || height > kRows || col < 1 || col > kCols ||
        row < 1 || row > kRows)
      return false;
    const int right = col + width - 1, bottom = row + height - 1;
    if (right > kCols || bottom > kRows || (right == kCols && bottom == kRows) ||
        any_moves_cursor(s, width * height))
      return false;
    const uint8_t attr = attr_;
    Cell* cell = &cells_[(row - 1) * kCols + col - 1];
#pragma GCC unroll 4
    for (int r = 0; r < height; ++r, cell += kCols, s += width) put_cells(cell, s, width, attr);
    ++version_;
    // Where the last byte leaves the cursor: after it, or at the start of the next row.
    if (right < kCols) {
      cx_ = right + 1;
      cy_ = bottom;
    } else {
      cx_ = 1;
      cy_ = bottom + 1;
    }
    return true;
  }

  void clrscr();
  void clreol();
  // Copies the rectangle (inclusive, 1-based) to (nl, nt) through a buffer; false when any
  // corner lies off the screen, in which case nothing changes.
  bool movetext(int left, int top, int right, int bottom, int nl, int nt);
  // Copies cells into the rectangle (inclusive, 1-based) from `source`, a byte and its attribute
  // for each, row by row, as the console's memory holds them; the cursor and the colour stay.
  // False when any corner lies off the screen, in which case nothing changes.
  bool puttext(int left, int top, int right, int bottom, const uint8_t* source);

  // The whole screen blank in attribute 7 with the cursor at (1, 1): the state after a mode set.
  void clear();

  // Counts the writes to the cells, so a presenter can skip a screen it has already sent: the
  // same version, the same cells. A write that changes nothing may count too, which costs a
  // presenter one comparison of what it holds, where a check of each cell written would cost
  // every write its own.
  uint64_t version() const {
    return version_;
  }

 private:
  static constexpr bool moves_cursor(uint8_t b) {
    return b <= '\r' && ((1u << b) & ((1u << 7) | (1u << '\b') | (1u << '\n') | (1u << '\r')));
  }
  static bool any_moves_cursor(const uint8_t* s, int n) {
    bool any = false;
#pragma GCC unroll 16
    for (int k = 0; k < n; ++k) any |= moves_cursor(s[k]);
    return any;
  }
  // `n` cells of the bytes at `s` in attribute `attr`, four at a time where cells are laid out
  // as the bytes of a little-endian word.
  [[gnu::always_inline]] static void put_cells(Cell* cell, const uint8_t* s, int n, uint8_t attr) {
    int k = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(sizeof(Cell) == 2, "a cell is its byte and its attribute");
    const uint64_t attrs = attr * 0x0100010001000100ull;
#pragma GCC unroll 4
    for (; k + 4 <= n; k += 4) {
      const uint64_t four = uint64_t{s[k]} | uint64_t{s[k + 1]} << 16 | uint64_t{s[k + 2]} << 32 |
                            uint64_t{s[k + 3]} << 48 | attrs;
      std::memcpy(static_cast<void*>(&cell[k]), &four, sizeof four);
    }
#endif
#pragma GCC unroll 4
    for (; k < n; ++k) cell[k] = Cell{s[k], attr};
  }
  int put_part(const uint8_t* s, int n, bool keep_attr);  // put_run's way for the rest
  bool put_at_edge(uint8_t b, bool keep_attr, bool crlf);
  int cursor_cell() const {
    return (cy_ - 1) * kCols + cx_ - 1;
  }  // in reading order
  void scroll_up();
  void set(int col, int row, Cell c);
  void fill(Cell* from, int n, Cell c);  // `n` cells from `from` on, in reading order

  Cell cells_[kRows * kCols];  // in reading order
  int cx_ = 1, cy_ = 1;
  uint8_t attr_ = 0x07;
  uint64_t version_ = 0;
};

}  // namespace platform
