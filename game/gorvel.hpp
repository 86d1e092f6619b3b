#pragma once
// The game: every variable of its state under its own name, and every operation, which reads
// and writes that state directly. The operations live in one file per group:
//   game/gorvel.cpp   the driver (main, level loop, ronde: the round loop)
//   game/veld.cpp     begin_veld: a new field
//   game/kies.cpp     kies, nul, gehaald, dood: uncovering, flood fill, win and loss
//   game/beweeg.cpp   beweeg: the keys during play
//   game/tijd.cpp     tijd, score: the countdown and the status line
//   game/niveau.cpp   plus_waarden, midden: the next level's field, the window on it
//   game/einde.cpp    einde: the end of a round
//   display/kader.cpp nieuw_scherm, kader: the board window
//   display/overzicht.cpp  overzicht: the picture of the whole field
//   menu/menu.cpp     begin_waarden, begin_tekst: the settings menu
//   menu/vraag.cpp    vraag_waarden: the practice size prompts
//   scores/top.cpp    top, plaatsscore, codeer: the score file (its bytes: scores/bestand.cpp)
//   scores/lijst.cpp  scorelijst: the list and the replay prompt
//   opening/opening.cpp  randje, opening, tekst: the title screen
//   opening/rondje.cpp   rondje: the ring of stars

#include <cstdint>
#include <functional>

#include "platform/pc.hpp"

namespace game {

using int16 = int16_t;
using int32 = int32_t;

// The cell byte: the low four bits count the neighbouring mines, or hold BOM for a mine.
constexpr uint8_t BOM = 9;
constexpr uint8_t VLAG = 0x10;   // flagged
constexpr uint8_t DICHT = 0x20;  // still covered

constexpr int16 kMaxX = 160;
constexpr int16 kMaxY = 120;

struct Naam {
  char naam[15];
  int16 punten;
};

// The neighbours of a cell: the column to the left top to bottom, above, below, then the column
// to the right top to bottom. Generation and the flood fill walk them in this order.
inline constexpr int16 dir[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                    {0, 1},   {1, -1}, {1, 0},  {1, 1}};

class Gorvel {
 public:
  // The large arrays that are always written before they are read (the flood fill's stack, the
  // folder `main` copies in) are left as they are: untouched memory costs the program nothing.
  explicit Gorvel(platform::Pc& machine) : pc(machine) { driverpad[0] = '\0'; }

  // The program: title screen, then levels until an exit ends it (by throwing platform::Exit).
  [[noreturn]] void main();
  // The levels, from the first pass on: what `main` runs once the title screen is done.
  [[noreturn]] void spel();
  // One round on the field drawn: keys and the countdown until it is won or lost.
  void ronde();

  // Operations, grouped as in the files above, each with the DOS program's own signature: so
  // `nul` keeps its `k` (where in `dir` the walk goes on; every caller starts it at 0), and
  // `einde` (always 0), `opening` (the key that closed the title) and `tekst` (what `rondje`
  // gave) keep results that no caller reads.
  void begin_veld();
  int16 kies();
  void nul(int16 i, int16 j, int16 k);
  int16 gehaald();
  void dood();
  int16 beweeg();
  int16 tijd();
  void score();
  void plus_waarden();
  int16 einde();
  void kader(int16 i, int16 j, int16 dubbel);
  void nieuw_scherm();
  void overzicht();
  void begin_waarden();
  int16 begin_tekst();
  void vraag_waarden();
  // `bestand` is the name of one of the lists of `Bestand`.
  int16 top(int16 Score, int16 Deler, const char* bestand);
  int16 plaatsscore(int16 Score, int16 Deler, const char* bestand);
  void codeer(int16 n);
  void scorelijst(int16 Score, int16 Deler, const char* bestand);
  void randje();
  int opening();
  int16 tekst();
  int16 rondje(double rx, double ry, int16 kleur);

  // Sets the window's offsets for the field's size.
  void midden();
  // Whether cell (a, b) lies in the board window.
  bool zichtbaar(int16 a, int16 b) const;
  // The flag toggle of beweeg; true when the new flag completed the field.
  bool vlag();
  // The strip of column i (or, with i negative, of row j) that a one-step scroll freed.
  void strook(int16 i, int16 j);

  platform::Pc& pc;

  // The program's start may follow the game, to record it or to check a recording against it:
  // told when a round's field is ready, when the round is over (before einde scores it) and
  // when einde is done. Nothing the game does depends on it.
  enum class Moment { kRoundBegun, kRoundOver, kRoundScored };
  std::function<void(Moment)> follow;

  // The field, column first: veld[column][row].
  uint8_t veld[kMaxX][kMaxY] = {};
  int16 Nx = 0, Ny = 0, Nm = 0;
  int16 Deel = 8;
  int16 Eigen = 0;
  int16 Dood = 1;
  int16 nm = 0, nv = 0, np = 0;
  int16 x = 0, y = 0;
  int16 Ndx = 0, Ndy = 0, dx = 0, dy = 0;
  int32 klok = 0, over = 0, vorig = 0;
  char driverpad[4096];  // the program's folder, of any length Linux allows
  // The score lists, by name: the files they are kept in are found where the program starts.
  static constexpr const char* Bestand[2] = {"Gorvel.sc1", "Gorvel.sc2"};
  // The entry the game just wrote into `lijst`, which the list shows in green; 100 when none is
  // new. `plaatsscore` leaves it for `scorelijst`.
  int16 nieuw = 100;
  int16 nnamen = 0;
  Naam lijst[40] = {};

  // The ring of stars round the title: the positions on its path, and the length of its cycle.
  struct Plek {
    int16 x, y;
    bool operator==(const Plek&) const = default;
  };
  Plek pos[250] = {};
  int16 npos = 0;

  // The flood fill's walk: one entry per cell whose neighbours are being visited.
  struct Stap {
    int16 i, j;
    int8_t k;
  };
  Stap stapel[kMaxX * kMaxY];
};

}  // namespace game
