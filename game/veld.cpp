#include "game/gorvel.hpp"

namespace game {

void Gorvel::begin_veld() {
  for (int16 a = 0; a < Nx; ++a)
    for (int16 b = 0; b < Ny; ++b) veld[a][b] = DICHT;
  Dood = dx = dy = nv = nm = 0;
  x = Nx / 2;
  y = Ny / 2;
  pc.textcolor(0);
  pc.clrscr();
  klok = pc.clock();
}

}  // namespace game
