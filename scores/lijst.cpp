#include "game/gorvel.hpp"

namespace game {

void Gorvel::scorelijst(int16, int16, const char*) {}

}  // namespace game
