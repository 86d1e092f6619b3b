#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::rondje(double, double, int16) {
  return 0;
}

}  // namespace game
