/*
 * Runs the game as an endless cycle of settings or next level, new field, round and scoring,
 * steered by Dood, which starts at 1 so the first pass opens the menu.
 */
#include "game/gorvel.hpp"

#include <cstdio>

namespace game {

void Gorvel::main() {
  std::snprintf(driverpad, sizeof driverpad, "%s", pc.program_dir());

  opening();
  // Entering at spel directly skips this seeding.
  pc.srand(static_cast<unsigned>(pc.time() & 0xFFFF));
  spel();
}

void Gorvel::spel() {
  auto tell = [this](Moment m) {
    if (follow) follow(m);
  };
  for (;;) {
    if (Dood) {
      begin_waarden();
      while (begin_tekst()) vraag_waarden();
    } else {
      plus_waarden();
    }
    begin_veld();
    tell(Moment::kRoundBegun);
    nieuw_scherm();
    ronde();
    tell(Moment::kRoundOver);
    einde();
    tell(Moment::kRoundScored);
  }
}

void Gorvel::ronde() {
  for (;;) {
    score();
    for (;;) {
      if (!tijd()) break;
      if (!pc.kbhit()) continue;
      if (!beweeg()) break;
    }
    // A zero from tijd or beweeg lands here alike, so Dood is tested before kies acts on the
    // cursor cell.
    if (Dood) return;
    if (!kies()) return;
    if (gehaald()) return;
  }
}

}  // namespace game
