#include <numbers>

#include "game/gorvel.hpp"
#include "opening/hoek.hpp"

namespace game {

namespace {
constexpr int16 kPlekken = sizeof Gorvel::pos / sizeof Gorvel::pos[0];
}

int16 Gorvel::rondje(double rx, double ry, int16 kleur) {
  // The path: every distinct screen cell met on the ellipse round (41, 13.5), clockwise from its
  // right end. The sums are truncated in double precision, so the top of the ellipse at step 750
  // (40.99999999999999) still lies in column 40.
  npos = 0;
  for (int16 i = 0; i < 1000; ++i) {
    const double t = i * std::numbers::pi / 500;
    const Plek check{static_cast<int16>(hoek::cosinus(t) * rx + 41.0),
                     static_cast<int16>(hoek::sinus(t) * ry + 13.5)};
    if (npos > 0 && check == pos[npos - 1]) continue;
    if (npos == kPlekken) break;  // radii this large are not catered for; stay in the table
    pos[npos++] = check;
  }
  // The last cell, met just before the path closes, is the second one again: the cycle leaves
  // it out.
  --npos;

  // Between frames the cursor rests on this cell, black like the cell itself.
  pc.textcolor(0);
  pc.gotoxy(2, 2);
  pc.cprintf(" ");
  pc.textcolor(kleur);

  // Each frame sets a star on every fifth cell and blanks the one behind it; every lap begins
  // one cell further on, so the ring of stars turns by one cell a lap.
  // The PC and the cycle's length held here: nothing the loop calls changes them, and the
  // compiler need not fetch them again after every cell written.
  platform::Pc& p = pc;
  const int16 n = npos;
  const auto verder = [n](int16 k) -> int16 {
    k += 5;
    // On a cycle shorter than five cells the lap rule alone would step off it.
    return k >= n ? ((k % n) + (n % 5) + 1) % 5 % n : k;
  };
  int16 i = 0;
  for (;;) {
    // Unseen (a recording checked), the frames that would only pass by are not drawn one by
    // one: the ring comes back to this frame's cell after a cycle of frames, each cycle writes
    // the same cells in the same order, a cell's star its colour and its blank only its
    // character, so the screen after many cycles is the screen after one. All but the last
    // cycle are counted as made.
    if (const int64_t stil = p.turns_passing_by(); stil >= 2 * kPlekken) {
      int64_t cyclus = n == 0 ? 1 : 0;
      for (int16 k = i, stap = 1; n > 0 && stap <= n; ++stap)
        if ((k = verder(k)) == i) {
          cyclus = stap;
          break;
        }
      if (cyclus > 0) p.pass_turns((stil / cyclus - 1) * cyclus, 1);
    }
    if (int16 toets = static_cast<int16>(p.kbhit())) return toets;
    if (n > 0) {
      const Plek ster = pos[i], achter = pos[i == 0 ? n - 1 : i - 1];
      p.gotoxy(ster.x, ster.y);
      p.cprintf("*");
      p.gotoxy(achter.x, achter.y);
      p.printf(" ");
      p.gotoxy(2, 2);
      i = verder(i);
    }
    p.delay(1);
  }
}

}  // namespace game
