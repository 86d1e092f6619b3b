#include "game/gorvel.hpp"

namespace game {

namespace {

constexpr uint8_t kFlaggedMine = BOM | VLAG | DICHT;

}  // namespace

bool Gorvel::zichtbaar(int16 a, int16 b) const {
  return Ndx + dx <= a && a <= Nx - Ndx + dx - 1 && Ndy + dy <= b && b <= Ny - Ndy + dy - 1;
}

int16 Gorvel::kies() {
  uint8_t& c = veld[x][y];
  if ((c & DICHT) && !(c & VLAG)) {
    ++nv;
    c &= ~DICHT;
    if (c == BOM) {
      kader(x, y, 1);
      dood();
      return 0;
    }
    if (c == 0) nul(x, y, 0);
  }
  kader(x, y, 1);
  return 1;
}

// The flood fill walks depth first: the neighbours of a cell in the order of `dir`, and a
// neighbour that counts 0 is walked whole before the next one is taken. Each stack entry is a
// cell whose walk is under way and the next neighbour it will look at; a cell is pushed only
// when it is uncovered, so the stack never holds more entries than the field has cells.
void Gorvel::nul(int16 i, int16 j, int16 k) {
  if (k < 0 || k >= 8) return;
  int n = 0;
  stapel[n++] = {i, j, static_cast<int8_t>(k)};
  while (n > 0) {
    Stap& s = stapel[n - 1];
    if (s.k >= 8) {
      --n;
      continue;
    }
    const int16 a = s.i + dir[s.k][0], b = s.j + dir[s.k][1];
    ++s.k;
    if (a < 0 || a >= Nx || b < 0 || b >= Ny || !(veld[a][b] & DICHT)) continue;
    ++nv;
    if (veld[a][b] & VLAG) {
      --nm;
      veld[a][b] &= ~VLAG;
    }
    veld[a][b] &= ~DICHT;
    if (zichtbaar(a, b)) kader(a, b, 0);
    if (veld[a][b] == 0) stapel[n++] = {a, b, 0};
  }
}

int16 Gorvel::gehaald() {
  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b)
      if ((veld[a][b] & DICHT) && veld[a][b] != kFlaggedMine) return 0;
  // Standard output keeps the colours already there: the level label's magenta.
  pc.gotoxy(10, 25);
  pc.printf("Gewonnen!  ");
  return 1;
}

// Flipping every cell shows the covered mines; the end of the round flips them back.
void Gorvel::dood() {
  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b) {
      veld[a][b] ^= DICHT;
      if ((veld[a][b] == BOM || veld[a][b] == (BOM | VLAG)) && zichtbaar(a, b)) kader(a, b, 1);
    }
  pc.textcolor(12);
  pc.gotoxy(10, 1);
  pc.cprintf("\a");
  Dood = 1;
}

}  // namespace game
