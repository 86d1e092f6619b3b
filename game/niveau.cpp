#include "game/gorvel.hpp"

namespace game {

void Gorvel::plus_waarden() {
  Nx += 8;
  Ny += 6;
  if (Nx > kMaxX) Nx = kMaxX;
  if (Ny > kMaxY) Ny = kMaxY;
  Nm = static_cast<int16>(Nx * Ny / Deel);
  if (Nx > 16) Ndx = (Nx - 16) / 2;
  if (Ny > 8) Ndy = (Ny - 8) / 2;
}

}  // namespace game
