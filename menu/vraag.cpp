#include "game/gorvel.hpp"

namespace game {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// Reads a number from the start of `s` as "%d" does (blanks, an optional sign, decimal digits;
// whatever follows is ignored). False when there is no number, or when it does not fit 16 bits.
bool getal(const char* s, int16& n) {
  while (blank(*s)) ++s;
  const bool min = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  if (*s < '0' || *s > '9') return false;
  int32 v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > 32768) return false;
  }
  if (min) v = -v;
  if (v > 32767) return false;
  n = static_cast<int16>(v);
  return true;
}

// One answer: the next line that is not blank, read whole so nothing of it is left for a later
// read. False for a line that does not begin with a number; `n` then keeps its value. The end of
// standard input ends the program: no answer can come any more.
bool antwoord(platform::Pc& pc, int16& n) {
  char regel[128];
  for (;;) {
    int len = pc.read_line(regel, sizeof regel);
    if (len < 0) pc.exit(1);
    const char* p = regel;
    while (blank(*p)) ++p;
    if (*p) return getal(p, n);
  }
}

}  // namespace

void Gorvel::vraag_waarden() {
  Ndx = Ndy = 0;
  // Cleared before the colour is set: the blank screen, and with it the echo of the answers,
  // keeps the menu's last colour.
  pc.clrscr();
  pc.textcolor(14);
  while (pc.kbhit()) pc.getch();

  // The prompts show the largest size and the standard field's, whatever the field now is.
  do {
    pc.gotoxy(10, 6);
    pc.cprintf("Geef aantal vakjes naast elkaar (2, 4, 6, ..., %d), was %d: ", kMaxX, 16);
  } while (!antwoord(pc, Nx) || Nx > kMaxX || Nx % 2 != 0 || Nx < 2);

  do {
    pc.gotoxy(10, 11);
    pc.cprintf("Geef aantal vakjes onder elkaar (2, 4, 6, ..., %d), was %d: ", kMaxY, 8);
  } while (!antwoord(pc, Ny) || Ny > kMaxY || Ny % 2 != 0 || Ny < 2);
  midden();

  Nm = Nx * Ny / Deel;
  // Answering with the standard size makes a standard game, which is scored.
  Eigen = Nx == 16 && Ny == 8 ? 0 : 1;
}

}  // namespace game
