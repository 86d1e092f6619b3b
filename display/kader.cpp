#include "game/gorvel.hpp"

namespace game {

void Gorvel::kader(int16, int16, int16) {}

void Gorvel::nieuw_scherm() {
  pc.textcolor(14);
  pc.gotoxy(1, 25);
  pc.cprintf("gorvel");
}

}  // namespace game
