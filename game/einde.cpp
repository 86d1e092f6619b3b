#include "game/gorvel.hpp"
#include "game/toetsen.hpp"

namespace game {

namespace {

// Points are a 16-bit count that a long game could carry past its top: it stops there instead,
// so a score never turns negative.
int16 plus(int16 np, int n) {
  int som = np + n;
  return static_cast<int16>(som > 32767 ? 32767 : som);
}

// Undoes the loss display's toggle of every cell, scoring each mine the player had flagged and
// flagging the others, so a look at the field shows where every mine was.
void vlaggen(Gorvel& g) {
  for (int16 a = 0; a < g.Nx; ++a) {
    for (int16 b = 0; b < g.Ny; ++b) {
      uint8_t& c = g.veld[a][b];
      if (c == BOM + VLAG)
        g.np = plus(g.np, 1);
      else if (c == BOM)
        c |= VLAG;
      c ^= DICHT;
    }
  }
}

// Tab shows the whole field, as often as asked; any other key ends the look. Keys typed
// during the round are thrown away first, not after each picture.
void rondkijken(Gorvel& g) {
  while (g.pc.kbhit()) g.pc.getch();
  int c;
  while ((c = g.pc.getch()) == kTab) {
    g.overzicht();
    g.x = g.Nx / 2 + g.dx;
    g.y = g.Ny / 2 + g.dy;
    g.nieuw_scherm();
    g.score();
  }
  // An extended key that ends the look is one key press: its scan code must not turn up as the
  // first letter of the player's name (on DOS it stayed with getch, out of the line's reach).
  if (c == 0) g.pc.getch();
}

// The score list of the difficulty played, by its name: the files know their folder.
void naar_lijst(Gorvel& g) {
  g.scorelijst(g.np, 1, g.Bestand[4 - g.Deel / 2]);
}

}  // namespace

int16 Gorvel::einde() {
  if (Dood) {
    vlaggen(*this);
    score();
    rondkijken(*this);
    pc.gotoxy(20, 25);
    pc.clreol();
    if (!Eigen) naar_lijst(*this);
  } else {
    np = plus(np, Nm);
    over = pc.clock() - klok;
  }
  // A tone the countdown started in its last seconds sounds on through the wait and stops here.
  pc.nosound();
  return 0;
}

}  // namespace game
