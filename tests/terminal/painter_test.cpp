#include "platform/terminal/painter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::terminal::Look;
using platform::terminal::Painter;

// An xterm's sequences, as its terminfo description has them.
Painter::Caps xterm() {
  Painter::Caps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.sgr0 = "\x1b(B\x1b[m";
  c.bold = "\x1b[1m";
  c.dim = "\x1b[2m";
  c.blink = "\x1b[5m";
  c.bel = "\a";
  c.smacs = "\x1b(0";
  c.rmacs = "\x1b(B";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.am = true;
  c.xenl = true;
  return c;
}

Painter painter(Painter::Caps caps = xterm()) {
  Painter p;
  p.set_caps(caps);
  p.set_size(25, 80);
  p.forget();
  return p;
}

const Look kGreen{83, 16}, kBlue{19, 16}, kBoldGreen{2, 0, true};

void put(Painter& p, int y, int x, const Look& look, const std::string& text, bool acs = false) {
  p.cell(y, x, look, text.data(), static_cast<int>(text.size()), acs);
}

TEST(Painter, ARunOfCellsHasOneMoveAndTheColourOnlyWhereItChanges) {
  Painter p = painter();
  // The first cell after ncurses has drawn: place, reset and the whole look.
  put(p, 12, 75, kGreen, "*");
  put(p, 12, 76, kGreen, "*");
  put(p, 12, 77, kBlue, "\u2502");
  EXPECT_EQ(p.bytes(), "\x1b[13;76H\x1b(B\x1b[0;38;5;83;48;5;16m**\x1b[38;5;19m\u2502");
  p.send(-1);

  // The next update: the colours are still set, the cursor stands after the last cell.
  put(p, 12, 78, kBlue, " ");
  put(p, 20, 3, kGreen, "*");
  p.cursor(24, 79, false);
  EXPECT_EQ(p.bytes(), " \x1b[21;4H\x1b[38;5;83m*\x1b[25;80H\x1b[?25l");
}

TEST(Painter, AnAttributeTurnedOffResetsAndSetsTheColoursAgain) {
  Painter p = painter();
  put(p, 0, 0, kBoldGreen, "a");
  p.send(-1);
  put(p, 0, 1, Look{2, 0}, "b");
  EXPECT_EQ(p.bytes(), "\x1b(B\x1b[0;32;40mb");
}

// A terminal without colours (a VT220's sequences): each look by its attributes, and one
// turned off resets them all before the others are set again.
TEST(Painter, WithoutColoursTheAttributesTellTheLooksApart) {
  Painter::Caps c = xterm();
  c.setaf = c.setab = nullptr;
  c.smul = "\x1b[4m";
  c.rev = "\x1b[7m";
  Painter p = painter(c);
  put(p, 0, 0, Look{-1, -1, false, false, false, true}, "u");
  put(p, 0, 1, Look{-1, -1, true, false, false, false, true}, "r");
  put(p, 0, 2, Look{-1, -1, false, true}, "d");
  EXPECT_EQ(p.bytes(), "\x1b[1;1H\x1b(B\x1b[0;4mu\x1b(B\x1b[0;1;7mr\x1b(B\x1b[0;2md");
}

// The bell goes with the painter's own bytes, so nothing else touches the terminal's colours;
// a terminal without a bell flashes.
TEST(Painter, TheBellLeavesTheColoursAsTheyAre) {
  Painter p = painter();
  put(p, 0, 0, kGreen, "*");
  p.bell();
  put(p, 0, 1, kGreen, "*");
  EXPECT_EQ(p.bytes(), "\x1b[1;1H\x1b(B\x1b[0;38;5;83;48;5;16m*\a*");
  Painter::Caps c = xterm();
  c.bel = nullptr;
  c.flash = "\x1b[?5h$<100/>\x1b[?5l";
  Painter q = painter(c);
  q.bell();
  EXPECT_EQ(q.bytes(), "\x1b[?5h\x1b[?5l");
}

TEST(Painter, ATerminalWithOnlyTheOlderColoursGetsThemInThePcsOrder) {
  Painter::Caps c = xterm();
  c.setaf = c.setab = nullptr;
  c.setf = "\x1b[3%p1%dm";
  c.setb = "\x1b[4%p1%dm";
  Painter p = painter(c);
  put(p, 0, 0, Look{1, 0}, "r");  // ANSI red is the older capabilities' 4
  put(p, 0, 1, Look{6, 4}, "c");  // cyan on ANSI blue: 3 on 1
  EXPECT_EQ(p.bytes(), "\x1b[1;1H\x1b(B\x1b[0;34;40mr\x1b[33;41mc");
}

// Line drawing is left before the attributes are reset, by the reset itself where it selects
// the plain set too (xterm's), else by its own sequence.
TEST(Painter, LineDrawingIsLeftOnceBeforeTheAttributesAreReset) {
  struct Case {
    const char* sgr0;
    std::string expected;
  };
  const Case cases[] = {
      {"\x1b(B\x1b[m",
       "\x1b[1;1H\x1b(B\x1b[0;38;5;83;48;5;16m\x1b(0q\x1b(Bx\x1b[1;32;40m"
       "\x1b(0q\x1b(B\x1b[0;38;5;83;48;5;16m\x1b(0q\x1b(B\x1b[m"},
      {"\x1b[m",
       "\x1b[1;1H\x1b[0;38;5;83;48;5;16m\x1b(0q\x1b(Bx\x1b[1;32;40m"
       "\x1b(0q\x1b(B\x1b[0;38;5;83;48;5;16m\x1b(0q\x1b(B\x1b[m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sgr0);
    Painter::Caps caps = xterm();
    caps.sgr0 = c.sgr0;
    Painter p = painter(caps);
    put(p, 0, 0, kGreen, "q", true);
    put(p, 0, 1, kGreen, "x");
    put(p, 0, 2, kBoldGreen, "q", true);
    put(p, 0, 3, kGreen, "q", true);
    p.leave(0, 4);
    EXPECT_EQ(p.bytes(), c.expected);
  }
}

TEST(Painter, TheRightMarginLeavesTheCursorUnknown) {
  Painter p = painter();
  put(p, 3, 79, kGreen, "a");
  put(p, 4, 0, kGreen, "b");  // no wrap is relied on: the place is sent again
  EXPECT_NE(p.bytes().find("\x1b[5;1Hb"), std::string::npos);
}

TEST(Painter, TheLastCellOfATerminalThatWrapsAtOnce) {
  const struct {
    const char* what;
    bool xenl;
    const char *rmam, *smam;
    std::string expected;
  } kCases[] = {
      {"the wrap deferred: written as any cell", true, nullptr, nullptr, "*"},
      {"the margin switched off around it", false, "\x1b[?7l", "\x1b[?7h", "\x1b[?7l*\x1b[?7h"},
      {"no way to keep it from scrolling: left as it is", false, nullptr, nullptr, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Painter::Caps caps = xterm();
    caps.xenl = c.xenl;
    caps.rmam = c.rmam;
    caps.smam = c.smam;
    Painter p = painter(caps);
    put(p, 24, 78, kGreen, " ");
    p.send(-1);
    put(p, 24, 79, kGreen, "*");
    EXPECT_EQ(p.bytes(), c.expected);
  }
}

// Within a row the cursor goes by the shortest of a step right, a step of n and a move to the
// column; elsewhere by the full address. A terminal whose address is not ANSI's gets that
// address every time.
TEST(Painter, TheCursorTakesTheShortestMove) {
  Painter::Caps ansi = xterm();
  ansi.hpa = "\x1b[%i%p1%dG";
  ansi.cuf = "\x1b[%p1%dC";
  ansi.cuf1 = "\x1b[C";
  Painter::Caps adm = ansi;
  adm.cup = "\x1b=%p1%' '%+%c%p2%' '%+%c";
  const struct {
    const char* what;
    const Painter::Caps& caps;
    int y, x;  // from (3, 10), where the last cell left the cursor
    std::string expected;
  } kCases[] = {
      {"the next cell but one", ansi, 3, 11, "\x1b[C"},
      {"further right", ansi, 3, 15, "\x1b[5C"},
      {"far right", ansi, 3, 70, "\x1b[60C"},
      {"back in the row", ansi, 3, 2, "\x1b[3G"},
      {"another row", ansi, 7, 10, "\x1b[8;11H"},
      {"without ANSI's address", adm, 3, 11, "\x1b=#+"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Painter p = painter(c.caps);
    put(p, 3, 8, kGreen, "a");
    put(p, 3, 9, kGreen, "b");
    p.send(-1);
    put(p, c.y, c.x, kGreen, "c");
    EXPECT_EQ(p.bytes(), c.expected + "c");
  }
}

TEST(Painter, LeavingPutsTheTerminalBackForNcurses) {
  Painter p = painter();
  EXPECT_EQ(p.leave(0, 0), -1);
  EXPECT_EQ(p.bytes(), "");  // nothing drawn: nothing to put back
  put(p, 5, 5, kGreen, "*");
  p.cursor(24, 79, true);
  EXPECT_TRUE(p.drew());
  p.send(-1);
  EXPECT_EQ(p.leave(0, 0), 1);
  EXPECT_EQ(p.bytes(), "\x1b(B\x1b[m\x1b[1;1H");
  EXPECT_FALSE(p.drew());
}

}  // namespace
