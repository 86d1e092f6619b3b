#include "game/gorvel.hpp"

namespace game {

void Gorvel::vraag_waarden() {}

}  // namespace game
