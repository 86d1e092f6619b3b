#include <cstring>

#include "game/gorvel.hpp"
#include "scores/bestand.hpp"

namespace game {

namespace {

// The new entry goes into the list as it stands at the moment of writing, not as it stood when
// the name was asked: another game may have written it while the player typed. Runs while the
// list is held against every other writer, and only for as long as it takes.
struct Invoegen final : platform::Files::Change {
  Invoegen(Gorvel& spel, int16 punten, int16 deler, const char* nieuwe_naam)
      : g(spel), Score(punten), Deler(deler), naam(nieuwe_naam) {}

  int make(uint8_t* buf, int n, int /*cap: kBestandMax, the game's own buffer*/) override {
    bool bestaat = n >= 0;
    g.nnamen = bestaat ? lees_lijst(buf, n, Deler, g.lijst) : 0;
    if (!komt_erin(Score, bestaat, g.nnamen, g.lijst)) {
      g.nieuw = 100;  // pushed out meanwhile: the list stays as it is, nothing is marked
      return -1;
    }
    int16 oud = g.nnamen;
    if (g.nnamen < kPlaatsen) ++g.nnamen;
    int16 i = 0;
    while (i < oud && g.lijst[i].punten >= Score) ++i;
    if (i == oud) i = g.nnamen - 1;
    for (int16 j = g.nnamen - 2; j >= i; --j) g.lijst[j + 1] = g.lijst[j];
    std::memcpy(g.lijst[i].naam, naam, kNaamVeld);
    g.lijst[i].punten = Score;
    g.codeer(i);
    g.nieuw = i;  // the list shows it marked
    return schrijf_lijst(g.lijst, g.nnamen, Deler, buf);
  }

  Gorvel& g;
  int16 Score, Deler;
  const char* naam;
};

}  // namespace

int16 Gorvel::top(int16 Score, int16 Deler, const char* bestand) {
  nnamen = 0;
  uint8_t buf[kBestandMax];
  int n = pc.files().read(bestand, buf, sizeof buf);
  // A list that is there but cannot be read must not be replaced by one holding only the new
  // score.
  if (n == platform::Files::kUnreadable) return -1;
  if (n >= 0) nnamen = lees_lijst(buf, n, Deler, lijst);
  if (komt_erin(Score, n >= 0, nnamen, lijst)) return 1;
  pc.gotoxy(16, 22);
  pc.cprintf("Helaas, geen top-%d score, volgende keer beter!!", kPlaatsen);
  return 0;
}

int16 Gorvel::plaatsscore(int16 Score, int16 Deler, const char* bestand) {
  pc.cputs("Geef je naam: ");
  char naam[kNaamVeld] = {};
  if (pc.read_line(naam, kNaamVeld) < 0) naam[0] = 0;  // end of input: an empty name
  naam_in_ascii(naam);
  pc.clrscr();

  Invoegen invoegen(*this, Score, Deler, naam);
  uint8_t buf[kBestandMax];
  return pc.files().update(bestand, buf, sizeof buf, invoegen) ? 1 : 0;
}

void Gorvel::codeer(int16 n) {
  codeer_naam(lijst[n].naam);
}

}  // namespace game
