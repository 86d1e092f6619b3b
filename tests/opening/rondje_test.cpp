#include <gtest/gtest.h>

#include <string>

#include "rig.hpp"

namespace {

using test::make_rig;
using Plek = game::Gorvel::Plek;

// The title with the ring turning for `frames` frames: one frame a millisecond until the key.
std::unique_ptr<test::Rig> turned(int64_t frames) {
  auto r = make_rig();
  r->m.clock_limit_ms = frames + 1000;
  r->m.key(frames, ' ');
  r->g.opening();
  return r;
}

char at(const test::Rig& r, Plek p) {
  return static_cast<char>(r.ch(p.x, p.y));
}

int stars(const test::Rig& r) {
  int n = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) n += r.ch(col, row) == '*';
  return n;
}

TEST(Ring, PathHasItsCellsWorkedOutByHand) {
  auto r = turned(0);
  EXPECT_EQ(r->g.npos, 183);  // the table holds 184; its last cell only leads back to the start
  const struct {
    int index;
    Plek cell;
  } kCells[] = {
      {0, {76, 13}},    // the right end, where the ring starts
      {1, {75, 13}},    // from the next step on cos x 35 + 41 stays below 76
      {2, {75, 14}},    // going down first: clockwise on the screen
      {46, {41, 24}},   // the bottom, step 250: 41.000000000000002 and 24.5
      {47, {40, 24}},   // step 251
      {92, {6, 13}},    // the left end, step 500
      {137, {40, 2}},   // the top: step 750 gives 40.99999999999999, still column 40
      {138, {41, 2}},   // from step 751
      {182, {75, 12}},  // the last cell of the cycle
      {183, {75, 13}},  // the table's last cell, the same as the second
  };
  for (const auto& c : kCells) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(r->g.pos[c.index].x, c.cell.x);
    EXPECT_EQ(r->g.pos[c.index].y, c.cell.y);
  }
  // Inside the border, clear of the title, each cell next to the one before it.
  for (int k = 0; k < r->g.npos; ++k) {
    const Plek p = r->g.pos[k], q = r->g.pos[(k + 1) % r->g.npos];
    EXPECT_TRUE(p.x >= 6 && p.x <= 76 && p.y >= 2 && p.y <= 24) << k;
    EXPECT_LE(std::abs(p.x - q.x) + std::abs(p.y - q.y), 2) << k;
    EXPECT_FALSE(p == q) << k;
  }
}

TEST(Ring, FirstLapSetsAStarOnEveryFifthCell) {
  auto r = turned(37);
  for (int k = 0; k < r->g.npos; ++k) {
    SCOPED_TRACE(k);
    const bool star = k % 5 == 0 && k <= 180;
    EXPECT_EQ(at(*r, r->g.pos[k]), star ? '*' : ' ');
    if (star) {
      EXPECT_EQ(r->colour(r->g.pos[k].x, r->g.pos[k].y), 10);
    }
  }
  EXPECT_EQ(r->pc.wherex(), 2);
  EXPECT_EQ(r->pc.wherey(), 2);
}

// After so many frames: the cells at some places of the cycle, and the stars on the screen.
struct Lap {
  int64_t frames;
  int index;
  char cell;
  int stars;
};

const Lap kLaps[] = {
    {0, 0, ' ', 0},      // a key waiting before the ring starts: no star at all
    {1, 0, '*', 1},      // the first frame
    {37, 180, '*', 37},  // the first lap is complete
    {37, 182, ' ', 37},
    {38, 0, ' ', 37},  // the second lap starts one cell on and blanks the cell behind
    {38, 1, '*', 37},
    {183, 182, '*', 37},  // five laps: the next starts at 0 again
    {183, 0, ' ', 37},
    {184, 0, '*', 37},  // and blanks the cycle's last cell
    {184, 182, ' ', 37},
    {1000, 0, ' ', 37},  // a second of turning keeps the ring whole
};

class RingLaps : public testing::TestWithParam<Lap> {};

TEST_P(RingLaps, TurnTheRingOneCellPerLap) {
  const Lap& c = GetParam();
  auto r = turned(c.frames);
  EXPECT_EQ(r->m.clock_ms(), c.frames);
  EXPECT_EQ(at(*r, r->g.pos[c.index]), c.cell);
  EXPECT_EQ(stars(*r), c.stars);
}

INSTANTIATE_TEST_SUITE_P(, RingLaps, testing::ValuesIn(kLaps), [](const auto& test) {
  return "after_" + std::to_string(test.param.frames) + "_cell_" + std::to_string(test.param.index);
});

TEST(Ring, CursorCellIsBlackEvenWithAKeyWaiting) {
  auto r = turned(0);
  EXPECT_EQ(r->text(2, 2, 2), " ");
  EXPECT_EQ(r->colour(2, 2), 0);
  EXPECT_EQ(stars(*r), 0);
}

TEST(Ring, TooManyCellsStayInsideTheTable) {
  // Radii far beyond the screen give more cells than the table holds.
  auto r = make_rig();
  r->m.key(0, ' ');
  EXPECT_NE(r->g.rondje(400.0, 300.0, 10), 0);
  EXPECT_EQ(r->g.npos, 249);
}

TEST(Ring, ACycleOfFewCellsStaysOnIt) {
  const struct {
    double rx, ry;
    int npos;
  } kRadii[] = {{0.0, 0.0, 0}, {0.3, 0.3, 2}, {0.5, 0.5, 3}, {1.0, 0.4, 3}};
  for (const auto& c : kRadii) {
    SCOPED_TRACE(c.rx);
    auto r = make_rig();
    r->m.clock_limit_ms = 2000;
    r->m.key(1000, ' ');
    EXPECT_NE(r->g.rondje(c.rx, c.ry, 10), 0);
    ASSERT_EQ(r->g.npos, c.npos);
    // Every star stands on a cell of the cycle.
    int on_cycle = 0;
    for (int k = 0; k < r->g.npos; ++k) on_cycle += at(*r, r->g.pos[k]) == '*';
    EXPECT_EQ(stars(*r), on_cycle);
  }
}

// A tape with nothing to do until the call `key_at`, whose poll then finds a space.
class KeyAtCall : public platform::Tape {
 public:
  explicit KeyAtCall(uint64_t key_at) { busy_from = key_at; }
  void call() override {}
  void poll(platform::Backend&, platform::KeyQueue& keys) override {
    if (calls >= busy_from && !given_) {
      keys.push(' ');
      given_ = true;
    }
  }
  void wait(platform::Backend& b, platform::KeyQueue& keys, int64_t) override { poll(b, keys); }
  void sleep(platform::Backend&, platform::KeyQueue&, int ms) override { slept_ms += ms; }
  int32_t clock(int32_t reading) override { return reading; }
  int64_t time(int64_t reading) override { return reading; }
  bool picture(bool opened) override { return opened; }
  void exit(int, const platform::Screen&) override {}

 private:
  bool given_ = false;
};

// Unseen, as a recording is checked, the ring leaves the screen, the calls and the time slept
// exactly as it does on a screen that is shown, however long it turns and on rings of every
// length; the key comes on a kbhit or, the call before, on a delay.
TEST(Ring, UnseenItTurnsToTheSameScreenAndCalls) {
  const struct {
    double rx, ry;
  } kRings[] = {{35.0, 11.0}, {0.0, 0.0}, {0.5, 0.5}, {3.0, 1.0}, {400.0, 300.0}};
  const uint64_t kKeyAt[] = {1, 2, 11, 999, 1000, 1001, 1002, 286'462, 286'463, 2'000'001};
  for (const auto& ring : kRings)
    for (uint64_t key_at : kKeyAt) {
      SCOPED_TRACE(testing::Message() << ring.rx << " x " << ring.ry << ", key at " << key_at);
      auto shown = make_rig(), unseen = make_rig();
      KeyAtCall shown_tape(key_at), unseen_tape(key_at);
      shown->pc.set_tape(&shown_tape);
      unseen->pc.set_tape(&unseen_tape);
      unseen->pc.set_shown(false);
      for (auto* r : {shown.get(), unseen.get()}) {
        r->pc.textcolor(0);
        r->pc.clrscr();
      }
      EXPECT_NE(shown->g.rondje(ring.rx, ring.ry, 10), 0);
      EXPECT_NE(unseen->g.rondje(ring.rx, ring.ry, 10), 0);
      EXPECT_EQ(unseen_tape.calls, shown_tape.calls);
      EXPECT_EQ(unseen_tape.slept_ms, shown_tape.slept_ms);
      for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(unseen->text(row), shown->text(row)) << row;
        EXPECT_EQ(unseen->colours(row), shown->colours(row)) << row;
      }
      EXPECT_EQ(unseen->pc.wherex(), shown->pc.wherex());
      EXPECT_EQ(unseen->pc.wherey(), shown->pc.wherey());
      EXPECT_EQ(unseen->screen().attr(), shown->screen().attr());
    }
}

}  // namespace
