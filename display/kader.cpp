#include <array>
#include <cstring>

#include "game/gorvel.hpp"

namespace game {

namespace {

// Frames in code page 437: top row, the side bar, bottom row.
constexpr char kPlainTop[] = "\xDA\xC4\xC4\xC4\xBF";      // ┌───┐
constexpr char kPlainBottom[] = "\xC0\xC4\xC4\xC4\xD9";   // └───┘
constexpr uint8_t kPlainSide = 179;                       // │
constexpr char kCursorTop[] = "\xC9\xCD\xCD\xCD\xBB";     // ╔═══╗
constexpr char kCursorBottom[] = "\xC8\xCD\xCD\xCD\xBC";  // ╚═══╝
constexpr uint8_t kCursorSide = 186;                      // ║
constexpr int kCursorColour = 14;

struct Look {
  int colour;
  uint8_t glyph;
};

// The first test that holds decides: a flag shows even on an uncovered cell, and a covered
// cell never shows what it holds.
[[gnu::always_inline]] constexpr Look look(uint8_t c) {
  if (c & VLAG) return {4, 157};  // ¥
  if (c & DICHT) return {1, ' '};
  if (c == BOM) return {15, 1};  // ☺
  if (c >= 1 && c <= 8) return {2, static_cast<uint8_t>('0' + c)};
  return {6, ' '};
}

// The plain frame of a cell that holds `c`, from (X + 1, Y + 1) on: its top row, the side bars
// round the glyph and its bottom row, one block of 5 x 3 cells.
[[gnu::always_inline]] inline void gewoon(platform::Pc& pc, int X, int Y, uint8_t c) {
  const Look l = look(c);
  pc.textcolor(l.colour);
  const char blok[15] = {kPlainTop[0],
                         kPlainTop[1],
                         kPlainTop[2],
                         kPlainTop[3],
                         kPlainTop[4],
                         static_cast<char>(kPlainSide),
                         ' ',
                         static_cast<char>(l.glyph),
                         ' ',
                         static_cast<char>(kPlainSide),
                         kPlainBottom[0],
                         kPlainBottom[1],
                         kPlainBottom[2],
                         kPlainBottom[3],
                         kPlainBottom[4]};
  pc.putch_rows(X + 1, Y + 1, blok, 5, 3);
}

// The plain frame of a cell holding each byte, as the console's memory holds it: three rows
// of five cells, a byte and its attribute each. Each row is padded to 16 bytes, so that it is
// copied in one move; the padding lands where the next cells are written after it.
struct Beeld {
  uint8_t rij[3][16];
};

constexpr std::array<Beeld, 256> beelden() {
  std::array<Beeld, 256> alle{};
  for (int c = 0; c < 256; ++c) {
    const Look l = look(static_cast<uint8_t>(c));
    const char tekens[3][5] = {
        {kPlainTop[0], kPlainTop[1], kPlainTop[2], kPlainTop[3], kPlainTop[4]},
        {static_cast<char>(kPlainSide), ' ', static_cast<char>(l.glyph), ' ',
         static_cast<char>(kPlainSide)},
        {kPlainBottom[0], kPlainBottom[1], kPlainBottom[2], kPlainBottom[3], kPlainBottom[4]}};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 5; ++k) {
        alle[c].rij[r][2 * k] = static_cast<uint8_t>(tekens[r][k]);
        alle[c].rij[r][2 * k + 1] = static_cast<uint8_t>(l.colour);
      }
  }
  return alle;
}

constexpr std::array<Beeld, 256> kBeelden = beelden();

}  // namespace

// Draws the cells of column `i` (or of row `j` when `i` is negative) that the window shows,
// plain: the strip that a one-step scroll has freed.
void Gorvel::strook(int16 i, int16 j) {
  if (i >= 0) {
    for (int16 b = Ndy + dy; b <= Ny - Ndy + dy - 1; ++b) kader(i, b, 0);
  } else {
    for (int16 a = Ndx + dx; a <= Nx - Ndx + dx - 1; ++a) kader(a, j, 0);
  }
}

// A cell one column or row outside the window first scrolls the window by one step: one block
// move of the cells that stay, and only the freed strip drawn.
void Gorvel::kader(int16 i, int16 j, int16 dubbel) {
  if (i == Ndx + dx - 1) {
    --dx;
    pc.movetext(1, 1, 75, 24, 6, 1);
    strook(i, -1);
  } else if (i == Nx - Ndx + dx) {
    ++dx;
    pc.movetext(6, 1, 80, 24, 1, 1);
    strook(i, -1);
  } else if (j == Ndy + dy - 1) {
    --dy;
    pc.movetext(1, 1, 80, 21, 1, 4);
    strook(-1, j);
  } else if (j == Ny - Ndy + dy) {
    ++dy;
    pc.movetext(1, 4, 80, 24, 1, 1);
    strook(-1, j);
  }

  const int X = (i - Ndx - dx) * 5, Y = (j - Ndy - dy) * 3;
  if (!dubbel) return gewoon(pc, X, Y, veld[i][j]);
  const Look l = look(veld[i][j]);
  pc.textcolor(l.colour);
  // The blanks beside the glyph stay from the plain frame drawn before.
  pc.gotoxy(X + 3, Y + 2);
  pc.putch(l.glyph);
  pc.textcolor(kCursorColour);
  pc.gotoxy(X + 1, Y + 1);
  pc.cputs(kCursorTop);
  pc.gotoxy(X + 1, Y + 2);
  pc.putch(kCursorSide);
  pc.gotoxy(X + 5, Y + 2);
  pc.putch(kCursorSide);
  pc.gotoxy(X + 1, Y + 3);
  pc.cputs(kCursorBottom);
}

void Gorvel::nieuw_scherm() {
  // Every cell inside the window plain, as kader(a, b, 0) draws it, which scrolls nothing for
  // them: composed as the console's memory holds the cells and put on the screen in one go.
  // The colour and the cursor it would leave behind are set anew below.
  const int16 a0 = Ndx + dx, a1 = Nx - Ndx + dx - 1, b0 = Ndy + dy, b1 = Ny - Ndy + dy - 1;
  constexpr int kVakBytes = 5 * 2;  // a cell's row of the board: five cells, byte and attribute
  const int kolommen = a1 - a0 + 1, breed = kolommen * 5, hoog = (b1 - b0 + 1) * 3;
  const int rijlengte = kolommen * kVakBytes;
  uint8_t bord[24 * 80 * 2];
  uint8_t* plek = bord;
  for (int16 b = b0; b <= b1; ++b, plek += 3 * rijlengte) {
    // A cell's three rows at once, left to right: each row's padding lands on the next cell,
    // written after it. The last cell's would land on the next row, so it is copied exact.
    const uint8_t* cel = &veld[a0][b];
    uint8_t* vak = plek;
    // Three copies each, spelt out: the compiler keeps a loop over the rows as a loop.
    for (int k = 0; k + 1 < kolommen; ++k, cel += kMaxY, vak += kVakBytes) {
      const Beeld& beeld = kBeelden[*cel];
      std::memcpy(vak, beeld.rij[0], sizeof beeld.rij[0]);
      std::memcpy(vak + rijlengte, beeld.rij[1], sizeof beeld.rij[1]);
      std::memcpy(vak + 2 * rijlengte, beeld.rij[2], sizeof beeld.rij[2]);
    }
    const Beeld& laatste = kBeelden[*cel];
    std::memcpy(vak, laatste.rij[0], kVakBytes);
    std::memcpy(vak + rijlengte, laatste.rij[1], kVakBytes);
    std::memcpy(vak + 2 * rijlengte, laatste.rij[2], kVakBytes);
  }
  pc.puttext(1, 1, breed, hoog, bord);
  kader(x, y, 1);
  pc.textcolor(14);
  pc.gotoxy(1, 25);
  pc.cputs(Eigen ? "Oefenveld" : "Standaard");
  pc.textcolor(13);
  pc.cprintf(" Niveau %d", Deel == 8 ? 1 : 2);
  // Blank (79, 25) and leave the text cursor on (80, 25), out of the board, without writing it.
  pc.textcolor(0);
  pc.gotoxy(79, 25);
  pc.cputs(" ");
}

}  // namespace game
