#include <gtest/gtest.h>

#include "rig.hpp"

// The program as a whole on the test machine: the order of the title, the menu, the rounds and
// the end of a game, and the exit status of each way out.

namespace {

using platform::headless::SpeakerEvent;
using test::make_rig;

constexpr uint8_t kEsc = 27, kEnter = 13;

TEST(Driver, TheMenuComesFirstWithTheStandardFieldAndTheEasyLevel) {
  auto r = make_rig();
  r->m.key(100, 'x');  // leaves the title
  EXPECT_EQ(r->until_exit([&] { r->g.main(); }), -1);
  EXPECT_EQ(r->text(1, 30, 33), "Menu");
  EXPECT_EQ(r->text(9, 25, 50), "Aantal vakjes: 16 x 8 = 12");
  EXPECT_EQ(r->colour(15, 5), 15);   // "1> Standaard veld" in force
  EXPECT_EQ(r->colour(15, 14), 15);  // "3> Gemakkelijk" in force
  EXPECT_EQ(r->g.Deel, 8);
  EXPECT_EQ(r->g.Eigen, 0);
}

TEST(Driver, AWonRoundGoesStraightToTheNextLevel) {
  auto r = make_rig();
  r->m.key(100, 'x');
  r->m.key(200, '2');  // a practice field of 2 x 2: no mines, won by the first uncover
  r->m.line(300, "2");
  r->m.line(400, "2");
  r->m.key(500, kEnter);  // start
  r->m.key(600, kEnter);  // uncover
  r->m.clock_limit_ms = 2000;
  EXPECT_EQ(r->until_exit([&] { r->g.main(); }), -1);
  // The script ran out in the second round's key loop: no menu came between.
  EXPECT_EQ(r->g.Nx, 10);
  EXPECT_EQ(r->g.Ny, 8);
  EXPECT_EQ(r->g.Dood, 0);
  EXPECT_EQ(r->g.np, 0);
  EXPECT_EQ(r->text(25, 1, 18), "Oefenveld Niveau 1");
  EXPECT_EQ(r->text(25, 20, 32), "Gorvel: 0/10 ");
}

TEST(Driver, ATimeOutSkipsTheUncoverStep) {
  auto r = make_rig();
  r->m.key(100, 'x');
  r->m.key(200, kEnter);
  r->m.clock_limit_ms = 200 + 80'000;  // the 74 seconds run out; the end of round then waits
  EXPECT_EQ(r->until_exit([&] { r->g.main(); }), -1);
  EXPECT_EQ(r->g.Dood, 1);
  EXPECT_EQ(r->g.nv, 0);
  EXPECT_TRUE(r->g.veld[8][4] & game::DICHT);  // the cursor cell was never uncovered
  bool bell = false;
  for (const SpeakerEvent& e : r->m.speaker_log) bell |= e.kind == SpeakerEvent::kBell;
  EXPECT_TRUE(bell);
}

struct WayOut {
  const char* name;
  void (*script)(platform::headless::Machine&);
  int status;
};

class DriverExit : public testing::TestWithParam<WayOut> {};

TEST_P(DriverExit, EachWayOutGivesItsStatus) {
  auto r = make_rig();
  GetParam().script(r->m);
  EXPECT_EQ(r->until_exit([&] { r->g.main(); }), GetParam().status);
}

void PrintTo(const WayOut& w, std::ostream* os) {
  *os << w.name;
}

INSTANTIATE_TEST_SUITE_P(WaysOut, DriverExit,
                         testing::Values(WayOut{"esc_on_the_title",
                                                [](auto& m) { m.key(100, kEsc); }, 1},
                                         WayOut{"esc_in_the_menu",
                                                [](auto& m) {
                                                  m.key(100, 'x');
                                                  m.key(200, kEsc);
                                                },
                                                1},
                                         WayOut{"esc_in_play",
                                                [](auto& m) {
                                                  m.key(100, 'x');
                                                  m.key(200, kEnter);
                                                  m.key(300, kEsc);
                                                },
                                                1},
                                         WayOut{"no_at_the_replay_prompt",
                                                [](auto& m) {
                                                  m.key(100, 'x');
                                                  m.key(200, kEnter);
                                                  m.key(90'000,
                                                        'x');  // after the time-out: ends the look
                                                  m.line(91'000, "ab");
                                                  m.key(92'000, 'n');
                                                },
                                                0}),
                         [](const testing::TestParamInfo<WayOut>& i) { return i.param.name; });

}  // namespace
