/*
 * Runs the title screen on a simulated machine and checks the picture it draws, the key that ends
 * it and the exit on Esc. Each test builds its own rig and puts the key in the script before
 * starting the title, because the ring turns until a key comes. Afterwards the test compares the
 * screen cells, the simulated clock and whatever is left in the keyboard queue with fixed values.
 * Ordinary and extended keys make the title return to its caller, while Esc ends the program, so
 * those tests run inside until_exit.
 */
#include <gtest/gtest.h>

#include <string>

#include "rig.hpp"

namespace {

using test::make_rig;

// Screen rows count from 1, so row r is entry r - 1. Rows are compared at their full 80 columns,
// blanks included: one frame of the ring would already put a star in column 76 of row 13 and fail
// the match.
constexpr const char* kTitleRows[25] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                              #Zarvox Plintumar                               ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                               P R E S E N T S                                ║",
    "║                                                                              ║",
    "║                       ☺☺      ☺☺                                             ║",
    "║             ¥¥¥¥¥¥¥¥    ¥¥¥¥¥¥    ¥¥¥¥¥¥    ¥¥    ¥¥  ¥¥¥¥¥¥¥¥  ¥¥           ║",
    "║           ¥¥          ¥¥      ¥¥  ¥¥    ¥¥  ¥¥    ¥¥  ¥¥        ¥¥           ║",
    "║           ¥¥    ¥¥¥¥  ¥¥      ¥¥  ¥¥¥¥¥¥    ¥¥    ¥¥  ¥¥¥¥¥¥    ¥¥           ║",
    "║           ¥¥      ¥¥  ¥¥      ¥¥  ¥¥  ¥¥      ¥¥¥¥    ¥¥        ¥¥           ║",
    "║             ¥¥¥¥¥¥¥¥    ¥¥¥¥¥¥    ¥¥    ¥¥    ¥¥¥¥    ¥¥¥¥¥¥¥¥  ¥¥¥¥¥¥¥¥     ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                   ██  ██  ██   Kwindorp, '99   ██  ██  ██                    ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
};

// One hex digit per cell gives the foreground colour, laid out like the rows above. Blanks count
// too: the gaps between the letters of row 8 carry d, while those between the large letters of
// rows 11 to 15 are 0.
constexpr const char* kTitleColours[25] = {
    "11111111111111111111111111111111111111111111111111111111111111111111111111111111",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000009999999999999999900000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000ddddddddddddddd000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "100000000000000000000000ff000000ff0000000000000000000000000000000000000000000001",
    "10000000000000cccccccc0000cccccc0000cccccc0000cc0000cc00cccccccc00cc000000000001",
    "100000000000cc0000000000cc000000cc00cc0000cc00cc0000cc00cc00000000cc000000000001",
    "100000000000cc0000cccc00cc000000cc00cccccc0000cc0000cc00cccccc0000cc000000000001",
    "100000000000cc000000cc00cc000000cc00cc00cc000000cccc0000cc00000000cc000000000001",
    "10000000000000cccccccc0000cccccc0000cc0000cc0000cccc0000cccccccc00cccccccc000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000cccccccccccccbbbbbbbbbbbbbccccccccccccc000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "10000000000000000000000000000000000000000000000000000000000000000000000000000001",
    "11111111111111111111111111111111111111111111111111111111111111111111111111111111",
};

TEST(Title, ScreenBeforeTheRingStarts) {
  auto r = make_rig();
  r->m.key(0, 'a');  // waiting as soon as the title is drawn: no star is set
  EXPECT_EQ(r->g.opening(), 'a');
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(r->text(row), kTitleRows[row - 1]);
    EXPECT_EQ(r->colours(row), kTitleColours[row - 1]);
  }
  // The colour digits show only f for these four cells. The full attribute 0x8F is that white, 15,
  // on black with the high blink bit set, so blinking has to be checked separately.
  for (int col : {25, 26, 33, 34}) EXPECT_EQ(r->screen().at(col, 10).attr, 0x8F) << col;
  // The waiting key is found before the first frame's delay, so no simulated time passes.
  EXPECT_EQ(r->m.clock_ms(), 0);
}

struct TitleKey {
  const char* name;
  // Also the clock reading expected when the title returns: it must react within the same
  // millisecond.
  int64_t at_ms;
  bool extended;
  // A character code, or the scan code when extended is set.
  uint8_t code;
  int returned;  // what the title returns
  int left;      // the code still waiting afterwards, or -1
};

// Times of 0 are met before the ring starts, the later ones while it is turning.
const TitleKey kTitleKeys[] = {
    {"letter", 0, false, 'a', 'a', -1},
    {"Enter", 0, false, 13, 13, -1},
    {"letter while the ring turns", 500, false, 'q', 'q', -1},
    // Of an extended key the title reads only the 0: the scan code waits for the menu.
    {"arrow", 0, true, 72, 0, 72},
    {"arrow while the ring turns", 250, true, 80, 0, 80},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TitleKey; failures then show the case's name instead of its raw bytes.
void PrintTo(const TitleKey& c, std::ostream* os) {
  *os << c.name;
}

class TitleKeys : public testing::TestWithParam<TitleKey> {};

TEST_P(TitleKeys, GoOnAndAreTheKeyRead) {
  const TitleKey& c = GetParam();
  auto r = make_rig();
  // Bounds the simulated run well past the latest key, at 500 ms, in case the title misses it and
  // keeps turning.
  r->m.clock_limit_ms = 10000;
  if (c.extended)
    r->m.extended(c.at_ms, c.code);
  else
    r->m.key(c.at_ms, c.code);
  EXPECT_EQ(r->g.opening(), c.returned);
  EXPECT_EQ(r->m.clock_ms(), c.at_ms);
  // Codes are unsigned bytes, so -1 cannot be mistaken for one.
  if (c.left < 0) {
    EXPECT_FALSE(r->pc.kbhit());
  } else {
    // ASSERT leaves the test here if the queue is empty, so getch is not called without a key.
    ASSERT_TRUE(r->pc.kbhit());
    EXPECT_EQ(r->pc.getch(), c.left);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "letter while the
// ring turns" becomes letter_while_the_ring_turns. Two case names that differ only in punctuation
// would collide.
INSTANTIATE_TEST_SUITE_P(, TitleKeys, testing::ValuesIn(kTitleKeys), [](const auto& test) {
  std::string n;
  // The cast keeps a negative char out of isalnum, where it would be undefined behaviour.
  for (const char* p = test.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(Title, EscEndsTheProgramWithStatus1) {
  // Esc is tried before the ring's first frame and again in mid-turn.
  for (int64_t at : {0, 300}) {
    SCOPED_TRACE(at);
    auto r = make_rig();
    r->m.clock_limit_ms = 10000;
    r->m.key(at, 27);
    // A title that simply returned would give -2 here instead of the exit status.
    EXPECT_EQ(r->until_exit([&] { r->g.opening(); }), 1);
  }
}

TEST(Title, EscEndsTheWholeProgramBeforeTheMenu) {
  auto r = make_rig();
  r->m.clock_limit_ms = 10000;
  r->m.key(100, 27);
  // Starts from main, so the exit has to pass through the caller of the title as well.
  EXPECT_EQ(r->until_exit([&] { r->g.main(); }), 1);
  EXPECT_EQ(r->text(1, 1, 1), "╔");  // still the title, no menu drawn
}

}  // namespace
