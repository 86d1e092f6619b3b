#include <cctype>

#include "game/gorvel.hpp"
#include "game/toetsen.hpp"

namespace game {

void Gorvel::scorelijst(int16 Score, int16 Deler, const char* bestand) {
  for (Naam& n : lijst) {
    n.punten = 0;
    n.naam[0] = 0;
  }
  int16 erin = top(Score, Deler, bestand);
  if (erin < 0) pc.clrscr();  // a list that cannot be read is not written either
  if (erin == 0) {
    nieuw = 100;  // no entry is new: nothing is marked
  } else if (erin < 0 || !plaatsscore(Score, Deler, bestand)) {
    pc.printf("Kan lijst niet wegschrijven");
    pc.getch();
    return;
  }

  pc.textcolor(14);
  pc.clrscr();
  int16 kolom = 10;
  for (int16 j = 0; j < nnamen; ++j) {
    if (j == 20) kolom = 40;
    if (j == nieuw) pc.textcolor(10);
    pc.gotoxy(kolom, j % 20 + 1);
    codeer(j);
    pc.cprintf("%2d%c %-13s%6d", j + 1, 179, lijst[j].naam, lijst[j].punten);
    pc.textcolor(14);
  }
  pc.gotoxy(30, 23);
  pc.cprintf("Nog een keer? (j/n): ");

  while (pc.kbhit()) pc.getch();
  // An extended key comes as 0 and then its scan code, and a scan code can answer too: Insert's
  // is "R", Delete's "S".
  for (;;) {
    int c = std::toupper(pc.getch());
    if (c == 'J' || c == kInsert) return;
    if (c == 'N' || c == kDelete) pc.exit(0);
  }
}

}  // namespace game
