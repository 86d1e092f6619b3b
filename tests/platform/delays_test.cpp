// Short delays gathered into one sleep per presentation period, on the test machine: its clock
// moves only when the game waits, so each sleep the machine is asked for shows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gorvel.hpp"
#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"
#include "rig.hpp"

namespace {

// The test machine, with a record of the sleeps it was asked for.
struct SleepLog : platform::headless::Machine {
  std::vector<int> sleeps;
  void sleep(platform::KeyQueue& keys, int ms) override {
    sleeps.push_back(ms);
    Machine::sleep(keys, ms);
  }
};

struct Gathering {
  SleepLog m;
  platform::headless::MemFiles files;
  platform::Pc pc{m, m, files, "/game/gorvel"};
  game::Gorvel g{pc};
  Gathering() { pc.gather_delays = true; }
};

std::unique_ptr<Gathering> gathering() {
  return std::make_unique<Gathering>();
}

TEST(GatheredDelays, TheRingTurnsAtItsSpeedWithOneSleepPerPeriod) {
  // A key at 1000 ms comes in during the sleep that ends at 1008 ms: the ring then stands as
  // after 1008 frames of one delay each, and no frame was lost or added on the way.
  auto r = gathering();
  r->m.clock_limit_ms = 3000;
  r->m.key(1000, ' ');
  r->g.opening();
  EXPECT_EQ(r->m.clock_ms(), 1008);

  auto exact = test::make_rig();
  exact->m.clock_limit_ms = 3000;
  exact->m.key(1008, ' ');
  exact->g.opening();
  for (int row = 1; row <= platform::kRows; ++row)
    EXPECT_EQ(platform::headless::text(r->pc.screen(), row), exact->text(row)) << row;

  // 63 sleeps of 16 ms, not 1008 of one.
  ASSERT_EQ(r->m.sleeps.size(), 63u);
  for (int ms : r->m.sleeps) EXPECT_EQ(ms, 16);
}

TEST(GatheredDelays, TheClockReadsThePromisedTime) {
  // After every delay the clock reads what it would after as much real waiting: it neither
  // stands still nor, once the sleep catches up, goes back.
  auto r = gathering();
  auto exact = test::make_rig();
  int32_t last = 0;
  for (int k = 1; k <= 200; ++k) {
    r->pc.delay(1);
    exact->pc.delay(1);
    const int32_t ticks = r->pc.clock();
    EXPECT_EQ(ticks, exact->pc.clock()) << k;
    EXPECT_GE(ticks, last) << k;
    last = ticks;
    // The machine's clock is never more than a period behind.
    EXPECT_LT(k - r->m.clock_ms(), 16) << k;
  }
  // A long delay is slept at once, whole.
  r->pc.delay(500);
  EXPECT_EQ(r->m.clock_ms(), 700);
}

TEST(GatheredDelays, WaitingForAKeySleepsOffWhatIsOwedFirst) {
  struct Case {
    const char* what;
    int64_t key_at;
    int64_t clock_after;
  } kCases[] = {
      {"a key after the delays: waited for until it comes", 100, 100},
      {"a key during the delays: the delays still end first", 2, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto r = gathering();
    r->m.key(c.key_at, 'k');
    r->pc.delay(5);
    EXPECT_EQ(r->m.clock_ms(), 0);
    EXPECT_EQ(r->pc.getch(), 'k');
    EXPECT_EQ(r->m.clock_ms(), c.clock_after);
  }

  // A polling loop sleeps off the delays, then to the tick after them.
  auto r = gathering();
  r->pc.delay(5);
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 0);
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 55);

  // So does a line typed at the keyboard.
  auto l = gathering();
  l->m.line(3, "ja");
  l->pc.delay(9);
  char buf[8];
  EXPECT_EQ(l->pc.read_line(buf, sizeof buf), 2);
  EXPECT_EQ(l->m.clock_ms(), 9);
}

}  // namespace
