#include <gtest/gtest.h>

#include <string>

#include "game/field.hpp"

namespace {

// Through the program itself: title, menu, size prompts, rounds.
TEST(Program, AWonPracticeRoundGrowsTheFieldAtOnceAndCreditsItsTime) {
  auto r = test::make_rig();
  auto& g = r->g;
  r->m.key(100, 'x');       // the title
  r->m.key(200, '2');       // the menu: a practice field
  r->m.line(300, "2");      // 2 columns
  r->m.line(310, "2");      // 2 rows
  r->m.key(400, 13);        // start: the field is made at 400 ms, tick 7
  r->m.key(1500, 13);       // open it all at tick 27: won
  r->m.extended(1520, 77);  // on the next field
  r->m.key(3000, 27);
  EXPECT_EQ(r->until_exit([&] { g.main(); }), 1);

  EXPECT_EQ(g.Nx, 10);
  EXPECT_EQ(g.Ny, 8);
  EXPECT_EQ(g.Nm, 10);
  EXPECT_EQ(g.Eigen, 1);
  EXPECT_EQ(g.over, 20);
  EXPECT_EQ(g.x, 6);
  // Budget 50 and the 1.1 s the won round took, less 1.5 s of this one.
  EXPECT_EQ(r->text(25),
            "Oefenveld Niveau 1 Gorvel: 0/10      Velden: 0/80        Score: 0    Tijd: 49   ");
  // Esc drew the cursor cell plain before leaving.
  EXPECT_EQ(r->text(13, 31, 35), "┌───┐");
}

TEST(Program, AStandardRoundLostByAMine) {
  auto r = test::make_rig();
  auto& g = r->g;
  r->m.calendar = 7;  // the seed
  r->m.key(100, 'x');
  r->m.key(200, 13);  // the standard field, easy
  // Make the field the program will make, find its first mine, and walk there.
  test::standard_field(g, 8);
  r->pc.srand(7);
  g.begin_veld();
  g.Dood = 1;  // as at the program's start: the menu comes first
  int mx = -1, my = -1;
  for (int a = 0; a < 16 && mx < 0; ++a)
    for (int b = 0; b < 8 && mx < 0; ++b)
      if ((g.veld[a][b] & 0x0F) == game::BOM) mx = a, my = b;
  ASSERT_GE(mx, 0);
  int64_t t = 1000;
  for (int a = 8; a != mx; a += mx > 8 ? 1 : -1) r->m.extended(t += 50, mx > 8 ? 77 : 75);
  for (int b = 4; b != my; b += my > 4 ? 1 : -1) r->m.extended(t += 50, my > 4 ? 80 : 72);
  r->m.key(t += 50, 13);
  const int64_t hit = t;
  r->m.speaker_log.clear();
  EXPECT_EQ(r->until_exit([&] { g.main(); }), -1) << "the end of the round waits for a key";
  EXPECT_EQ(g.Dood, 1);
  EXPECT_EQ(g.nv, 1) << "the mine, and nothing else";
  EXPECT_EQ(g.Nx, 16);
  const int X = 5 * mx, Y = 3 * my;
  EXPECT_EQ(r->text(Y + 1, X + 1, X + 5), "╔═══╗");
  EXPECT_EQ(r->text(Y + 2, X + 1, X + 5), "║ ☺ ║");
  int framed = 0;
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 8; ++b) framed += r->text(3 * b + 1, 5 * a + 1, 5 * a + 1) == "╔";
  EXPECT_EQ(framed, 16) << "every mine framed";
  ASSERT_FALSE(r->m.speaker_log.empty());
  bool bell = false;
  for (const auto& e : r->m.speaker_log)
    bell |= e.kind == platform::headless::SpeakerEvent::kBell && e.at_ms == hit;
  EXPECT_TRUE(bell);
}

}  // namespace
