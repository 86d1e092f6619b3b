#include "game/gorvel.hpp"
#include "game/toetsen.hpp"

namespace game {

// Returns 0 to uncover the cursor cell now (Enter, or a flag that won), 1 to go on polling.
int16 Gorvel::beweeg() {
  pc.gotoxy(1, 25);
  int c = pc.getch();
  if (c == 0) c = pc.getch();
  kader(x, y, 0);
  switch (c) {
    case kTab:
      overzicht();
      pc.textcolor(0);
      pc.clrscr();
      nieuw_scherm();
      score();
      break;
    case kEnter:
      return 0;
    case kEsc:
      pc.nosound();
      pc.exit(1);
    case kSpace:
    case kInsert:
      if (vlag()) return 0;
      break;
    case kUp:
      if (y > 0) --y;
      break;
    case kDown:
      if (y < Ny - 1) ++y;
      break;
    case kLeft:
      if (x > 0) --x;
      break;
    case kRight:
      if (x < Nx - 1) ++x;
      break;
    // The page jumps keep the cursor's place on the screen. Home and PgUp jump only from
    // column 32 and row 16 on, End and PgDn up to Nx - 32 and Ny - 16: uneven, as they always were.
    case kHome:
      if (x >= 32) {
        x -= 16;
        dx -= 16;
      } else {
        x = 0;
        dx = -Ndx;
      }
      nieuw_scherm();
      break;
    case kEnd:
      if (x <= Nx - 32) {
        x += 16;
        dx += 16;
      } else {
        x = Nx - 1;
        dx = Ndx;
      }
      nieuw_scherm();
      break;
    case kPgUp:
      if (y >= 16) {
        y -= 8;
        dy -= 8;
      } else {
        y = 0;
        dy = -Ndy;
      }
      nieuw_scherm();
      break;
    case kPgDn:
      if (y <= Ny - 16) {
        y += 8;
        dy += 8;
      } else {
        y = Ny - 1;
        dy = Ndy;
      }
      nieuw_scherm();
      break;
    default:
      break;
  }
  // A step out of the window scrolls it here.
  kader(x, y, 1);
  return 1;
}

bool Gorvel::vlag() {
  uint8_t& c = veld[x][y];
  if (!(c & DICHT)) return false;
  if (c & VLAG)
    --nm;
  else if (nm == Nm)
    return false;
  else
    ++nm;
  score();
  c ^= VLAG;
  return gehaald() != 0;
}

}  // namespace game
