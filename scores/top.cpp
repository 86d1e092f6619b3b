#include "game/gorvel.hpp"

namespace game {

int16 Gorvel::top(int16, int16, const char*) {
  return 0;
}
int16 Gorvel::plaatsscore(int16, int16, const char*) {
  return 0;
}
void Gorvel::codeer(int16) {}

}  // namespace game
