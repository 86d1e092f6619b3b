#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::beweeg() {
  int c = pc.getch();
  if (c == 27) pc.exit(1);
  return c == 13 ? 0 : 1;
}

}  // namespace game
