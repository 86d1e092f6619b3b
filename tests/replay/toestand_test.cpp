/*
 * Checks that the state one game hands the next survives a trip through its text form, and that
 * the reader refuses states the game cannot have. The first test takes the state from one game,
 * writes it, reads it back and sets up a second game with it, whose own state must then give the
 * same text. The second test runs the reader alone over a table of texts and compares the error
 * code and, where a row names one, the word at fault.
 */
#include "game/toestand.hpp"

#include <gtest/gtest.h>

#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"

// What one game hands the next: its text form, the values the game can have, and a game set up
// again from it.

namespace {

using game::Toestand;

struct Fixture {
  platform::headless::Machine m;
  platform::headless::MemFiles files;
  platform::Pc pc{m, m, files, "/game/gorvel"};
  std::unique_ptr<game::Gorvel> g = std::make_unique<game::Gorvel>(pc);
};

TEST(Toestand, TheTextFormReadsBackAndSetsTheGameUpAsItWas) {
  Fixture a;
  a.g->Nx = 32;
  a.g->Ny = 16;
  a.g->Nm = 85;
  a.g->Deel = 6;
  a.g->Ndx = 8;
  a.g->Ndy = 4;
  a.g->Eigen = 1;
  a.g->vorig = -123456;
  // Above 2147483647, the largest signed 32-bit value, so the seed is also checked for coming
  // through as unsigned.
  a.pc.srand(4000000000u);
  char text[256];
  Toestand::van(*a.g).schrijf(text, sizeof text);
  EXPECT_STREQ(text, "Nx=32 Ny=16 Nm=85 Ndx=8 Ndy=4 Deel=6 Eigen=1 vorig=-123456 rand=4000000000");

  Toestand t;
  std::string_view word;
  ASSERT_EQ(Toestand::lees(text, t, word), Toestand::Fout::kGeen);
  Fixture b;
  // Cleared first, so the 1 expected below cannot be left over from setting up the fixture.
  b.g->Dood = 0;
  t.zet(*b.g);
  char again[256];
  Toestand::van(*b.g).schrijf(again, sizeof again);
  EXPECT_STREQ(again, text);
  EXPECT_EQ(b.g->Dood, 1);
  EXPECT_EQ(b.pc.rand_state(), 4000000000u);
}

// In the accepted rows Nm is Nx * Ny / Deel, as in 160 * 120 / 6 = 3200, and Ndx and Ndy may reach
// half of Nx and Ny; Ndx=9 with Nx=16 is one past that. A field given twice counts as unknown the
// second time.
TEST(Toestand, OnlyValuesTheGameCanHave) {
  struct Case {
    const char* text;
    Toestand::Fout fout;
    const char* word;
  } cases[] = {
      {"Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=1", Toestand::Fout::kGeen, ""},
      {"Nx=160 Ny=120 Nm=3200 Ndx=80 Ndy=60 Deel=6 Eigen=1 vorig=9 rand=1", Toestand::Fout::kGeen,
       ""},
      {"Nx=15 Ny=8 Nm=15 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=7 Eigen=0 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=17 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=16 Ndx=9 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=2 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      // Beyond the field's type: 65552 would be 16 again.
      {"Nx=65552 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0 rand=-1", Toestand::Fout::kOnmogelijk,
       ""},
      {"Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=0 vorig=0", Toestand::Fout::kOntbreekt, "rand"},
      {"Nx=16 Nx=16 Ny=8", Toestand::Fout::kOnbekend, "Nx=16"},
      {"Nx=16 kleur=3", Toestand::Fout::kOnbekend, "kleur=3"},
      {"Nx=zestien", Toestand::Fout::kGeenGetal, "Nx=zestien"},
  };
  for (const Case& c : cases) {
    Toestand t;
    std::string_view word;
    EXPECT_EQ(Toestand::lees(c.text, t, word), c.fout) << c.text;
    if (c.word[0]) {
      EXPECT_EQ(word, c.word) << c.text;
    }
  }
}

}  // namespace
