#include "game/gorvel.hpp"

namespace game {

namespace {

bool inside(int16 a, int16 b, int16 Nx, int16 Ny) {
  return a >= 0 && a < Nx && b >= 0 && b < Ny;
}

// The start cell and its neighbours get `v`: BOM holds them free while the mines are placed.
void mark_start_block(uint8_t (&veld)[kMaxX][kMaxY], int16 Nx, int16 Ny, uint8_t v) {
  const int16 sx = Nx / 2, sy = Ny / 2;
  veld[sx][sy] = v;
  for (const auto& d : dir) {
    const int16 a = sx + d[0], b = sy + d[1];
    if (inside(a, b, Nx, Ny)) veld[a][b] = v;
  }
}

}  // namespace

void Gorvel::begin_veld() {
  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b) veld[a][b] = 0;
  mark_start_block(veld, Nx, Ny, BOM);

  // By rejection, column drawn first: the same seed gives the same field.
  for (int16 n = 0; n < Nm; ++n) {
    int16 a, b;
    do {
      a = static_cast<int16>(pc.rand() % Nx);
      b = static_cast<int16>(pc.rand() % Ny);
    } while (veld[a][b] != 0);
    veld[a][b] = BOM;
  }
  mark_start_block(veld, Nx, Ny, 0);

  // Each mine counts itself in its neighbours: the same counts as each cell looking round
  // itself, at an eighth of the looks on a field of one mine in eight.
  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b) {
      if (veld[a][b] != BOM) continue;
      for (const auto& d : dir) {
        const int16 na = a + d[0], nb = b + d[1];
        if (inside(na, nb, Nx, Ny) && veld[na][nb] != BOM) ++veld[na][nb];
      }
    }

  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b) veld[a][b] ^= DICHT;

  Dood = dx = dy = nv = nm = 0;
  x = Nx / 2;
  y = Ny / 2;
  pc.textcolor(0);
  pc.clrscr();
  // A click, which also silences a tone left over from the last round's countdown.
  pc.sound(100);
  pc.nosound();
  klok = pc.clock();
}

}  // namespace game
