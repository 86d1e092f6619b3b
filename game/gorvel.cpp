#include "game/gorvel.hpp"

#include "platform/path.hpp"

namespace game {

void Gorvel::main() {
  char dir[sizeof driverpad];
  platform::program_dir(pc.program_path(), dir, sizeof dir);
  pc.files().score_dir(dir, Bestand, driverpad, sizeof driverpad);

  opening();
  pc.srand(static_cast<unsigned>(pc.time() & 0xFFFF));

  for (;;) {
    if (Dood) {
      begin_waarden();
      while (begin_tekst()) vraag_waarden();
    } else {
      plus_waarden();
    }
    begin_veld();
    nieuw_scherm();
    ronde();
    einde();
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
    if (Dood) return;
    if (!kies()) return;
    if (gehaald()) return;
  }
}

}  // namespace game
