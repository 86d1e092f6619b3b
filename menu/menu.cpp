#include "game/gorvel.hpp"
#include "game/toetsen.hpp"

namespace game {

namespace {

// Code page 437's single-line box characters.
constexpr uint8_t H = 196, V = 179, LB = 218, RB = 191, LO = 192, RO = 217;

// One straight run of a frame character, from (x1, y1) to (x2, y2) inclusive.
struct Lijn {
  uint8_t kleur, teken;
  int8_t x1, y1, x2, y2;
};

// The menu's frames. Each shadow lies two columns right of and one row below its frame; the gaps
// in the lines are left for the titles and the key prompt, and the two boxes stay open at their
// lower right where the lines with the numbers run out of them.
constexpr Lijn kLijnen[] = {
    // Outer frame
    {9, LB, 6, 1, 6, 1},
    {9, RB, 70, 1, 70, 1},
    {9, LO, 6, 24, 6, 24},
    {9, RO, 70, 24, 70, 24},
    {9, H, 7, 1, 27, 1},
    {9, H, 36, 1, 69, 1},
    {9, H, 7, 24, 17, 24},
    {9, H, 48, 24, 69, 24},
    {9, V, 6, 2, 6, 23},
    {9, V, 70, 2, 70, 23},
    // and its shadow
    {2, RB, 72, 2, 72, 2},
    {2, LO, 8, 25, 8, 25},
    {2, RO, 72, 25, 72, 25},
    {2, H, 71, 2, 71, 2},
    {2, H, 9, 25, 71, 25},
    {2, V, 72, 3, 72, 24},
    // Field box
    {14, LB, 11, 3, 11, 3},
    {14, RB, 35, 3, 35, 3},
    {14, LO, 11, 9, 11, 9},
    {14, H, 12, 3, 17, 3},
    {14, H, 26, 3, 34, 3},
    {14, H, 12, 9, 22, 9},
    {14, V, 11, 4, 11, 8},
    {14, V, 35, 4, 35, 7},
    // and its shadow
    {6, RB, 37, 4, 37, 4},
    {6, LO, 13, 10, 13, 10},
    {6, H, 36, 4, 36, 4},
    {6, H, 14, 10, 24, 10},
    {6, V, 37, 5, 37, 7},
    // Level box
    {13, LB, 11, 12, 11, 12},
    {13, RB, 35, 12, 35, 12},
    {13, LO, 11, 20, 11, 20},
    {13, H, 12, 12, 17, 12},
    {13, H, 28, 12, 34, 12},
    {13, H, 12, 20, 22, 20},
    {13, V, 11, 13, 11, 19},
    {13, V, 35, 13, 35, 16},
    // and its shadow
    {4, RB, 37, 13, 37, 13},
    {4, LO, 13, 21, 13, 21},
    {4, H, 36, 13, 36, 13},
    {4, H, 14, 21, 24, 21},
    {4, V, 37, 14, 37, 16},
};

constexpr int16 kWit = 15, kGrijs = 8;

}  // namespace

void Gorvel::begin_waarden() {
  klok = over = np = 0;
  // A practice field keeps the size last played, grown by any won rounds.
  if (Eigen == 0) {
    Nx = 16;
    Ny = 8;
    Ndx = Ndy = 0;
    Nm = Nx * Ny / Deel;
  }
}

int16 Gorvel::begin_tekst() {
  pc.textcolor(0);
  pc.clrscr();
  for (const Lijn& l : kLijnen) {
    pc.textcolor(l.kleur);
    for (int r = l.y1; r <= l.y2; ++r)
      for (int c = l.x1; c <= l.x2; ++c) {
        pc.gotoxy(c, r);
        pc.putch(l.teken);
      }
  }

  // The texts are written over the old ones on every pass; the frames stay. The formats with
  // numbers end in blanks that wipe the last digits of a longer number shown before.
  auto plaats = [this](int col, int row, int16 kleur) {
    pc.gotoxy(col, row);
    pc.textcolor(kleur);
  };
  for (;;) {
    plaats(30, 1, 9);
    pc.cprintf("Menu");
    plaats(20, 3, 14);
    pc.cprintf("Veld");
    plaats(15, 5, Eigen == 1 ? kGrijs : kWit);
    pc.cprintf("1> Standaard veld");
    plaats(15, 7, Eigen == 0 ? kGrijs : kWit);
    pc.cprintf("2> Oefenveld");
    plaats(25, 9, 11);
    pc.cprintf("Aantal vakjes: %d x %d = %d      ", Nx, Ny, Nx * Ny);
    plaats(20, 12, 13);
    pc.cprintf("Niveau");
    plaats(15, 14, Deel == 6 ? kGrijs : kWit);
    pc.cprintf("3> Gemakkelijk");
    plaats(15, 16, Deel == 8 ? kGrijs : kWit);
    pc.cprintf("4> Lastiger");
    plaats(25, 18, 10);
    pc.cprintf("Aantal gorvel: %d    ", Nm);
    plaats(25, 20, 12);
    pc.cprintf("Beschikbare tijd: %d sec    ", (Deel - 4) * Nm + 10);
    plaats(20, 24, kWit);
    pc.cprintf("Druk op 1-4, Esc of Enter: ");

    // Keys typed ahead are thrown away, so is the scan code of an extended key read last pass.
    while (pc.kbhit()) pc.getch();
    switch (pc.getch()) {
      case kEnter:
        return 0;
      case kEsc:
        pc.exit(1);
      case '1':
        Eigen = 0;
        begin_waarden();
        break;
      case '2':
        // The size prompts decide whether the field is a practice one.
        return 1;
      case '3':
        Deel = 8;
        Nm = Nx * Ny / Deel;
        break;
      case '4':
        Deel = 6;
        Nm = Nx * Ny / Deel;
        break;
      default:
        break;
    }
  }
}

}  // namespace game
