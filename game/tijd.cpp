#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::tijd() {
  return 1;
}
void Gorvel::score() {}

}  // namespace game
