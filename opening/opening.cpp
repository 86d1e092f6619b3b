#include <cstring>

#include "game/gorvel.hpp"
#include "game/toetsen.hpp"
#include "opening/letters.hpp"

namespace game {

namespace {

const Glyph* glyph(char teken) {
  for (const Glyph& g : kGlyphs)
    if (g.teken == teken) return &g;
  return nullptr;
}

// The bar under the title; the credits' town stands in its gap.
constexpr char kBalk[] =
    "\xDB\xDB  \xDB\xDB  \xDB\xDB                   \xDB\xDB  \xDB\xDB  \xDB\xDB";
static_assert(sizeof kBalk - 1 == 39);

}  // namespace

void Gorvel::randje() {
  pc.textcolor(0);
  pc.clrscr();
  pc.textcolor(1);
  pc.gotoxy(1, 1);
  pc.putch(201);
  pc.gotoxy(80, 1);
  pc.putch(187);
  pc.gotoxy(1, 25);
  pc.putch(200);
  // A byte written into (80, 25) would scroll the screen: the corner is copied down instead.
  pc.gotoxy(80, 24);
  pc.putch(188);
  pc.movetext(80, 24, 80, 24, 80, 25);
  // The DOS program counted the border and the letters below with the cursor's x and y; every
  // round sets the cursor anew, so counters of their own draw the same.
  for (int16 a = 2; a <= 79; ++a) {
    pc.gotoxy(a, 1);
    pc.putch(205);
    pc.gotoxy(a, 25);
    pc.putch(205);
  }
  for (int16 b = 2; b <= 24; ++b) {
    pc.gotoxy(1, b);
    pc.putch(186);
    pc.gotoxy(80, b);
    pc.putch(186);
  }
}

int Gorvel::opening() {
  static constexpr char c[] = "gorvel";
  char s[5][6];
  int16 plek = 13;
  randje();
  pc.textcolor(12);
  for (auto& rij : s) std::memcpy(rij, "00000", sizeof rij);

  // Each glyph pixel is two columns wide, and two empty columns separate the letters. A letter
  // without a glyph is drawn with the one before it.
  for (const char* t = c; *t; ++t) {
    if (const Glyph* g = glyph(*t)) std::memcpy(s, g->rij, sizeof s);
    const int16 w = static_cast<int16>(std::strlen(s[0]));
    for (int16 a = 0; a < w; ++a)
      for (int16 b = 0; b < 5; ++b) {
        pc.gotoxy(plek + 2 * a, 11 + b);
        if (s[b][a] == '1') pc.cprintf("%c%c", 0x9D, 0x9D);
      }
    plek += 2 * w + 2;
  }

  pc.textcolor(-1);  // blinking white
  pc.gotoxy(25, 10);
  pc.cprintf("%c%c", 1, 1);
  pc.gotoxy(33, 10);
  pc.cprintf("%c%c", 1, 1);

  tekst();
  // Of an extended key only the 0 is read: its scan code waits for the next screen.
  int toets = pc.getch();
  if (toets == kEsc) pc.exit(1);
  return toets;
}

int16 Gorvel::tekst() {
  pc.gotoxy(32, 5);
  pc.textcolor(9);
  pc.cprintf("#Zarvox Plintumar");
  pc.gotoxy(33, 8);
  pc.textcolor(13);
  pc.cprintf("P R E S E N T S");
  pc.gotoxy(21, 19);
  pc.textcolor(12);
  pc.cprintf("%s", kBalk);
  pc.gotoxy(34, 19);
  pc.textcolor(11);
  pc.cprintf("Kwindorp, '99");
  return rondje(35.0, 11.0, 10);
}

}  // namespace game
