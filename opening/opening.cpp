#include "game/gorvel.hpp"

namespace game {

void Gorvel::randje() {}

int Gorvel::opening() {
  int c = pc.getch();
  if (c == 27) pc.exit(1);
  return c;
}

int16 Gorvel::tekst() {
  return 0;
}

}  // namespace game
