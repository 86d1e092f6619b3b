#include "game/gorvel.hpp"

namespace game {

namespace {

// The first test that holds: a flag shows red even on an uncovered cell, and an uncovered mine
// is green like a count.
int kleur(uint8_t cel) {
  if (cel & VLAG) return 4;
  if (cel & DICHT) return 1;
  if (cel != 0) return 2;
  return 6;
}

}  // namespace

void Gorvel::overzicht() {
  int stuur, modus;  // the graphics driver and its mode
  pc.detectgraph(&stuur, &modus);
  pc.initgraph(&stuur, &modus, driverpad);
  // Without a graphics screen there is nothing to look at, so no key is waited for: the caller
  // redraws the text screen it still has, and the key the player presses next is not lost.
  if (pc.graphresult() != 0) return;

  int16 g = static_cast<int16>(640 / Nx);
  if (480 / Ny < g) g = static_cast<int16>(480 / Ny);
  const int16 px = static_cast<int16>((640 - g * Nx) / 2);
  const int16 py = static_cast<int16>((480 - g * Ny) / 2);

  for (int i = 0; i < Nx; ++i)
    for (int j = 0; j < Ny; ++j) {
      pc.setfillstyle(1, kleur(veld[i][j]));
      pc.bar(px + i * g, py + j * g, px + (i + 1) * g - 1, py + (j + 1) * g - 1);
    }

  pc.setcolor(14);
  const int L = (dx - 8) * g + 320, R = (dx + 8) * g + 320;
  const int T = (dy - 4) * g + 240, B = (dy + 4) * g + 240;
  pc.line(L, T, R, T);
  pc.line(R, T, R, B);
  pc.line(R, B, L, B);
  pc.line(L, B, L, T);

  // An extended key ends the picture with its 0; its scan code is left for the caller.
  pc.getch();
  pc.closegraph();
}

}  // namespace game
