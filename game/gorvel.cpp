#include "game/gorvel.hpp"

#include "platform/path.hpp"

namespace game {

int Gorvel::main() {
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

    for (;;) {
      score();
      for (;;) {
        if (!tijd()) break;
        if (!pc.kbhit()) continue;
        if (!beweeg()) break;
      }
      if (Dood) break;
      if (!kies()) break;
      if (gehaald()) break;
    }

    if (int16 r = einde()) return r;
  }
}

}  // namespace game
