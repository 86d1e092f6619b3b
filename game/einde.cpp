#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::einde() {
  return 0;
}

}  // namespace game
