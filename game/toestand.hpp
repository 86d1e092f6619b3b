#pragma once
// What one game hands the next, and what a round ends on: the game's own account of its state,
// so that a later game can be set up again where an earlier one left it (a recording made from
// the menu starts there) and two runs of a round can be compared.

#include <cstdint>
#include <string_view>

#include "game/gorvel.hpp"

namespace game {

// The values a later game starts from: the field's size and its window, the settings, the last
// time shown, and the random generator's state.
struct Toestand {
  int16 Nx = 0, Ny = 0, Nm = 0, Ndx = 0, Ndy = 0, Deel = 8, Eigen = 0;
  int32 vorig = 0;
  uint32_t rand = 0;

  // Each carried value once, with its name: `f(name, value of a, value of b)`. `a` and `b` are
  // a Toestand or a Gorvel (whose fields have the same names), the random generator aside.
  template <class A, class B, class F>
  static void elk(A& a, B& b, F&& f) {
    f("Nx", a.Nx, b.Nx);
    f("Ny", a.Ny, b.Ny);
    f("Nm", a.Nm, b.Nm);
    f("Ndx", a.Ndx, b.Ndx);
    f("Ndy", a.Ndy, b.Ndy);
    f("Deel", a.Deel, b.Deel);
    f("Eigen", a.Eigen, b.Eigen);
    f("vorig", a.vorig, b.vorig);
  }

  // What `g` would hand its next game now.
  static Toestand van(const Gorvel& g);
  // Whether the game can have these values: even sizes within the largest field, a Deel of 6
  // or 8 and the mines it gives, a window within the field. Anything else could take the game
  // off its field.
  bool mogelijk() const;
  // Sets `g` up to begin its next game from here.
  void zet(Gorvel& g) const;

  // The text form, "Nx=16 Ny=8 ... vorig=0 rand=123", into `out` (of `size` bytes).
  void schrijf(char* out, int size) const;
  // Reads the text form. On a fault, `fout` says which and `woord` holds the word at fault.
  enum class Fout { kGeen, kOnbekend, kGeenGetal, kOntbreekt, kOnmogelijk };
  static Fout lees(std::string_view text, Toestand& out, std::string_view& woord);
};

// A checksum (FNV-1a, numbers as four bytes least significant first, so it means the same on
// every machine) of the field in play and of the state a round ends on.
uint32_t controle(const Gorvel& g);

}  // namespace game
