#include "game/gorvel.hpp"

namespace game {

void Gorvel::plus_waarden() {}

}  // namespace game
