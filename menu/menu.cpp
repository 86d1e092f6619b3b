#include "game/gorvel.hpp"

namespace game {

void Gorvel::begin_waarden() {
  klok = over = np = 0;
  Nx = 16;
  Ny = 8;
  Nm = Nx * Ny / Deel;
}

int16 Gorvel::begin_tekst() {
  if (pc.getch() == 27) pc.exit(1);
  return 0;
}

}  // namespace game
