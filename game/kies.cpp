#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::kies() {
  return 1;
}
void Gorvel::nul(int16, int16, int16) {}
int16 Gorvel::gehaald() {
  return 0;
}
void Gorvel::dood() {
  Dood = 1;
}

}  // namespace game
