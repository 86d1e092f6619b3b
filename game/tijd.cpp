#include "game/gorvel.hpp"

namespace game {

namespace {

constexpr double kTicksPerSecond = 18.2;

// "Tijd: %-4d" has four places before (80, 25), which must never be written.
int32 shown(int32 t) {
  return t < -999 ? -999 : t > 9999 ? 9999 : t;
}

// The ticks after `elapsed` until the time shown changes: at most a second's worth. It is
// asked at every reading, so it starts where the exact quotient puts the next second and steps
// only to where the countdown's own formula does.
int ticks_to_change(int32 budget, int32 elapsed, int32 t) {
  const auto shown_at = [&](int k) {
    return static_cast<int32>(budget - (elapsed + k) / kTicksPerSecond);
  };
  const double guess = (budget - t) * kTicksPerSecond - elapsed + 1;
  int k = guess < 1 ? 1 : guess > 19 ? 19 : static_cast<int>(guess);
  while (k > 1 && shown_at(k - 1) != t) --k;
  while (k < 19 && shown_at(k) == t) ++k;
  return k;
}

}  // namespace

int16 Gorvel::tijd() {
  pc.gotoxy(80, 25);
  const int32 budget = (Deel - 4) * Nm + 10;
  const int32 elapsed = pc.clock() - klok - over;
  const int32 t = static_cast<int32>(budget - elapsed / kTicksPerSecond);
  if (t != vorig) {
    vorig = t;
    // The tone rises through the last ten seconds; Nm * 100 needs more than 16 bits.
    if (t <= 9 && t >= 0) pc.sound(Nm * 100 / (t + 1) + 20);
    pc.textcolor(12);
    pc.gotoxy(70, 25);
    pc.cprintf("Tijd: %-4d", shown(t));
    if (t < 1) {
      kader(x, y, 0);
      dood();
      return 0;
    }
  }
  // Until the next second nothing here changes: the machine may sleep till then or a key.
  pc.still_for([&] { return ticks_to_change(budget, elapsed, t); });
  return 1;
}

void Gorvel::score() {
  pc.textcolor(10);
  pc.gotoxy(20, 25);
  pc.cprintf("Gorvel: %d/%d ", nm, Nm);
  // No trailing blank: a count that loses a digit leaves its last one behind, as it always did.
  pc.textcolor(11);
  pc.gotoxy(38, 25);
  pc.cprintf("Velden: %d/%d", nv + nm, Nx * Ny);
  pc.textcolor(9);
  pc.gotoxy(58, 25);
  pc.cprintf("Score: %d", np);
}

}  // namespace game
