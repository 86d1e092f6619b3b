#include "game/gorvel.hpp"

namespace game {

void Gorvel::overzicht() {}

}  // namespace game
