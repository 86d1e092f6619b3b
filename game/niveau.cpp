#include "game/gorvel.hpp"

namespace game {

void Gorvel::plus_waarden() {
  Nx += 8;
  Ny += 6;
  if (Nx > kMaxX) Nx = kMaxX;
  if (Ny > kMaxY) Ny = kMaxY;
  Nm = static_cast<int16>(Nx * Ny / Deel);
  midden();
}

// A field wider or taller than the window's 16 x 8 cells is shown from its middle; along a side
// that fits, the offset stays as it was.
void Gorvel::midden() {
  if (Nx > 16) Ndx = (Nx - 16) / 2;
  if (Ny > 8) Ndy = (Ny - 8) / 2;
}

}  // namespace game
