/*
 * Runs the menu on a simulated machine with keys queued in advance and compares the finished
 * screen, glyphs and colours, with tables. Each test queues its keys first, because begin_tekst
 * does not return until a key ends the menu, and calls begin_waarden before it to put the settings
 * in order. begin_tekst returns 0 when Enter starts a game and 1 when a practice size has to be
 * asked for, while Esc leaves the program. Keys are timed in milliseconds and have to arrive after
 * the menu has appeared, since it throws away what was typed before.
 */
#include <gtest/gtest.h>

#include <string>

#include "rig.hpp"

namespace {

using test::make_rig;

// Drops the blanks at the end, so that the expected rows can stop at their last glyph. Blanks at
// the front stay, since they fix the columns.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The menu at the first start: the standard field, the easy level.
constexpr const char* kMenuRows[25] = {
    "     ┌─────────────────────  Menu  ──────────────────────────────────┐",
    "     │                                                               │─┐",
    "     │    ┌──────  Veld  ─────────┐                                  │ │",
    "     │    │                       │─┐                                │ │",
    "     │    │   1> Standaard veld   │ │                                │ │",
    "     │    │                       │ │                                │ │",
    "     │    │   2> Oefenveld        │ │                                │ │",
    "     │    │                                                          │ │",
    "     │    └───────────  Aantal vakjes: 16 x 8 = 128                  │ │",
    "     │      └───────────                                             │ │",
    "     │                                                               │ │",
    "     │    ┌──────  Niveau  ───────┐                                  │ │",
    "     │    │                       │─┐                                │ │",
    "     │    │   3> Gemakkelijk      │ │                                │ │",
    "     │    │                       │ │                                │ │",
    "     │    │   4> Lastiger         │ │                                │ │",
    "     │    │                                                          │ │",
    "     │    │             Aantal gorvel: 16                            │ │",
    "     │    │                                                          │ │",
    "     │    └───────────  Beschikbare tijd: 74 sec                     │ │",
    "     │      └───────────                                             │ │",
    "     │                                                               │ │",
    "     │                                                               │ │",
    "     └───────────  Druk op 1-4, Esc of Enter:  ──────────────────────┘ │",
    "       └───────────────────────────────────────────────────────────────┘",
};

// One hexadecimal digit for each of the 80 columns. The chosen option of a pair is f and the other
// 8, and the blanks inside an option carry its colour too. The blanks that end the formats of rows
// 9, 18 and 20 are coloured as well, which is why those runs are longer than the texts above.
constexpr const char* kMenuColours[25] = {
    "00000999999999999999999999900999900999999999999999999999999999999999990000000000",
    "00000900000000000000000000000000000000000000000000000000000000000000092200000000",
    "0000090000eeeeeee00eeee00eeeeeeeeee000000000000000000000000000000000090200000000",
    "0000090000e00000000000000000000000e660000000000000000000000000000000090200000000",
    "0000090000e000fffffffffffffffff000e060000000000000000000000000000000090200000000",
    "0000090000e00000000000000000000000e060000000000000000000000000000000090200000000",
    "0000090000e00088888888888800000000e060000000000000000000000000000000090200000000",
    "0000090000e000000000000000000000000000000000000000000000000000000000090200000000",
    "0000090000eeeeeeeeeeee00bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb00000000000090200000000",
    "00000900000066666666666600000000000000000000000000000000000000000000090200000000",
    "00000900000000000000000000000000000000000000000000000000000000000000090200000000",
    "0000090000ddddddd00dddddd00dddddddd000000000000000000000000000000000090200000000",
    "0000090000d00000000000000000000000d440000000000000000000000000000000090200000000",
    "0000090000d000ffffffffffffff000000d040000000000000000000000000000000090200000000",
    "0000090000d00000000000000000000000d040000000000000000000000000000000090200000000",
    "0000090000d00088888888888000000000d040000000000000000000000000000000090200000000",
    "0000090000d000000000000000000000000000000000000000000000000000000000090200000000",
    "0000090000d0000000000000aaaaaaaaaaaaaaaaaaaaa00000000000000000000000090200000000",
    "0000090000d000000000000000000000000000000000000000000000000000000000090200000000",
    "0000090000dddddddddddd00cccccccccccccccccccccccccccc0000000000000000090200000000",
    "00000900000044444444444400000000000000000000000000000000000000000000090200000000",
    "00000900000000000000000000000000000000000000000000000000000000000000090200000000",
    "00000900000000000000000000000000000000000000000000000000000000000000090200000000",
    "0000099999999999900fffffffffffffffffffffffffff0999999999999999999999990200000000",
    "00000002222222222222222222222222222222222222222222222222222222222222222200000000",
};

TEST(Menu, FirstStartShowsTheStandardFieldOnTheEasyLevel) {
  auto r = make_rig();
  // Enter comes at 10 ms rather than 0, because a key already waiting when the menu appears would
  // be discarded and begin_tekst would find nothing to read.
  r->m.key(10, 13);
  r->g.begin_waarden();
  EXPECT_EQ(r->g.begin_tekst(), 0);
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(trimmed(r->text(row)), kMenuRows[row - 1]);
    // Colours are compared over the full width, untrimmed, so a blank written in a wrong colour is
    // noticed although it cannot be seen.
    EXPECT_EQ(r->colours(row), kMenuColours[row - 1]);
  }
  // The cursor waits behind the key prompt.
  EXPECT_EQ(r->pc.wherex(), 47);
  EXPECT_EQ(r->pc.wherey(), 24);
  // 16 x 8 cells at 8 cells a mine.
  EXPECT_EQ(r->g.Nm, 16);
}

// The lines that change with the settings, after the keys of a case were pressed and Enter.
struct Settings {
  const char* name;
  // With eigen 0 the size is not used: the test leaves the field alone and begin_waarden supplies
  // 16 x 8. Deel counts in both cases.
  int16_t eigen, nx, ny, deel;  // the settings before the menu
  const char* keys;             // pressed one by one in the menu
  const char* vakjes;           // row 9 from column 25
  const char* gorvel;           // row 18 from column 25
  const char* tijd;             // row 20 from column 25
  const char* options;          // colours of "1>", "2>", "3>" and "4>"
};

// The expected numbers follow from the size: mines are nx * ny / Deel in whole numbers, and the
// time is 10 seconds plus 4 a mine at Deel 8 or 2 a mine at Deel 6. For 20 x 10 after "4" that is
// 200 / 6 = 33 mines and 10 + 66 = 76 seconds; 2 x 2 has no mines and keeps the bare 10.
const Settings kSettings[] = {
    {"first start", 0, 0, 0, 8, "", "Aantal vakjes: 16 x 8 = 128", "Aantal gorvel: 16",
     "Beschikbare tijd: 74 sec", "f8f8"},
    {"harder", 0, 0, 0, 8, "4", "Aantal vakjes: 16 x 8 = 128", "Aantal gorvel: 21",
     "Beschikbare tijd: 52 sec", "f88f"},
    {"harder and back", 0, 0, 0, 8, "43", "Aantal vakjes: 16 x 8 = 128", "Aantal gorvel: 16",
     "Beschikbare tijd: 74 sec", "f8f8"},
    {"practice field harder", 1, 20, 10, 8, "4", "Aantal vakjes: 20 x 10 = 200",
     "Aantal gorvel: 33", "Beschikbare tijd: 76 sec", "8f8f"},
    {"practice field back to standard", 1, 20, 10, 6, "1", "Aantal vakjes: 16 x 8 = 128",
     "Aantal gorvel: 21", "Beschikbare tijd: 52 sec", "f88f"},
    {"2 x 2 has no mines", 1, 2, 2, 8, "", "Aantal vakjes: 2 x 2 = 4", "Aantal gorvel: 0",
     "Beschikbare tijd: 10 sec", "8ff8"},
    {"2 x 2 harder has no mines", 1, 2, 2, 8, "4", "Aantal vakjes: 2 x 2 = 4", "Aantal gorvel: 0",
     "Beschikbare tijd: 10 sec", "8f8f"},
    {"grown practice field kept", 1, 36, 22, 8, "", "Aantal vakjes: 36 x 22 = 792",
     "Aantal gorvel: 99", "Beschikbare tijd: 406 sec", "8ff8"},
    // The blanks at the end of the formats wipe the digits of the longer numbers.
    {"shorter numbers wipe longer ones", 1, 160, 120, 6, "1", "Aantal vakjes: 16 x 8 = 128",
     "Aantal gorvel: 21", "Beschikbare tijd: 52 sec", "f88f"},
    {"keys without a meaning", 0, 0, 0, 8, "x5 0\t", "Aantal vakjes: 16 x 8 = 128",
     "Aantal gorvel: 16", "Beschikbare tijd: 74 sec", "f8f8"},
};

// GoogleTest finds this by its name and argument type and prints the case name in a failure, where
// it would otherwise dump the bytes of the struct. It has to stay in the namespace of Settings to
// be found.
void PrintTo(const Settings& c, std::ostream* os) {
  *os << c.name;
}

class MenuSettings : public testing::TestWithParam<Settings> {};

TEST_P(MenuSettings, ShowTheFieldTheMinesAndTheTime) {
  const Settings& c = GetParam();
  auto r = make_rig();
  r->g.Eigen = c.eigen;
  r->g.Deel = c.deel;
  // A practice field keeps its size through begin_waarden, so it must be complete before that
  // call, its mines included.
  if (c.eigen) {
    r->g.Nx = c.nx;
    r->g.Ny = c.ny;
    r->g.Nm = static_cast<int16_t>(c.nx * c.ny / c.deel);
  }
  // The keys come 10 ms apart because the menu empties the keyboard buffer on each pass: a second
  // key due at the same moment would be lost. For "43" they fall at 10 and 20 ms, with Enter at
  // 30.
  int64_t t = 10;
  for (const char* k = c.keys; *k; ++k, t += 10) r->m.key(t, static_cast<uint8_t>(*k));
  r->m.key(t, 13);
  r->g.begin_waarden();
  EXPECT_EQ(r->g.begin_tekst(), 0);
  // The values start in column 25, and column 69 is the last before the menu's right border.
  // Digits left over from a longer number would survive the trimming and fail the comparison.
  EXPECT_EQ(trimmed(r->text(9, 25, 69)), c.vakjes);
  EXPECT_EQ(trimmed(r->text(18, 25, 69)), c.gorvel);
  EXPECT_EQ(trimmed(r->text(20, 25, 69)), c.tijd);
  // Column 15 holds the digit of each option, and its colour stands for the whole option.
  const std::string options = {r->colours(5, 15, 15)[0], r->colours(7, 15, 15)[0],
                               r->colours(14, 15, 15)[0], r->colours(16, 15, 15)[0]};
  EXPECT_EQ(options, c.options);
}

// Test names may hold only letters, digits and underscores, so "2 x 2 has no mines" becomes
// 2_x_2_has_no_mines. The case names must therefore still differ after the change. The cast is
// needed because isalnum is undefined for negative values.
INSTANTIATE_TEST_SUITE_P(, MenuSettings, testing::ValuesIn(kSettings), [](const auto& test) {
  std::string n;
  for (const char* p = test.param.name; *p; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

// Compares whole rows after a change of level, so that redrawing the options and the values is
// seen to leave the frames and shadows around them intact.
TEST(Menu, AfterHarderTheLevelLinesAreThese) {
  auto r = make_rig();
  r->m.key(10, '4');
  r->m.key(20, 13);
  r->g.begin_waarden();
  r->g.begin_tekst();
  const char* rows[] = {
      "     │    │   3> Gemakkelijk      │ │                                │ │",
      "     │    │                       │ │                                │ │",
      "     │    │   4> Lastiger         │ │                                │ │",
      "     │    │                                                          │ │",
      "     │    │             Aantal gorvel: 21                            │ │",
      "     │    │                                                          │ │",
      "     │    └───────────  Beschikbare tijd: 52 sec                     │ │",
  };
  // Against the first start the f and the 8 have changed places between the two options; the frame
  // and the value colours are the same.
  const char* colours[] = {
      "0000090000d00088888888888888000000d040000000000000000000000000000000090200000000",
      "0000090000d00000000000000000000000d040000000000000000000000000000000090200000000",
      "0000090000d000fffffffffff000000000d040000000000000000000000000000000090200000000",
      "0000090000d000000000000000000000000000000000000000000000000000000000090200000000",
      "0000090000d0000000000000aaaaaaaaaaaaaaaaaaaaa00000000000000000000000090200000000",
      "0000090000d000000000000000000000000000000000000000000000000000000000090200000000",
      "0000090000dddddddddddd00cccccccccccccccccccccccccccc0000000000000000090200000000",
  };
  // The tables begin at screen row 14, hence the row - 14.
  for (int row = 14; row <= 20; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(trimmed(r->text(row)), rows[row - 14]);
    EXPECT_EQ(r->colours(row), colours[row - 14]);
  }
  EXPECT_EQ(r->g.Deel, 6);
  EXPECT_EQ(r->g.Nm, 21);
}

TEST(Menu, KeysTypedBeforeTheMenuAreDiscarded) {
  auto r = make_rig();
  r->m.key(0, '4');  // waiting when the menu appears
  r->m.key(0, '2');
  // Only this key arrives after the menu has appeared. Had the waiting '4' counted, there would be
  // 21 mines, and the '2' would have made begin_tekst return 1.
  r->m.key(10, 13);
  r->g.begin_waarden();
  EXPECT_EQ(r->g.begin_tekst(), 0);
  EXPECT_EQ(trimmed(r->text(18, 25, 69)), "Aantal gorvel: 16");
  EXPECT_EQ(r->g.Deel, 8);
}

TEST(Menu, ScanCodeOfAnExtendedKeyIsDiscardedWithTheNextPass) {
  // Scan code 52 is the code of "4": read as a key it would make the level harder.
  auto r = make_rig();
  // An extended key reaches the program as a 0 followed by its scan code. The 0 means nothing to
  // the menu, and the next pass empties the buffer with the 52 still in it.
  r->m.extended(10, 52);
  r->m.key(20, 13);
  r->g.begin_waarden();
  EXPECT_EQ(r->g.begin_tekst(), 0);
  EXPECT_EQ(r->g.Deel, 8);
  EXPECT_EQ(trimmed(r->text(20, 25, 69)), "Beschikbare tijd: 74 sec");
}

TEST(Menu, EscEndsTheProgramWithStatus1) {
  auto r = make_rig();
  r->m.key(10, '4');
  r->m.key(20, 27);
  r->g.begin_waarden();
  // until_exit catches the end of the program and hands back its status, so the test can go on and
  // look at the screen.
  EXPECT_EQ(r->until_exit([&] { r->g.begin_tekst(); }), 1);
  // The '4' was carried out and drawn before Esc was read, and leaving does not clear the menu.
  EXPECT_EQ(trimmed(r->text(18, 25, 69)), "Aantal gorvel: 21");
}

TEST(Menu, TwoAsksForThePracticeSizeWithoutChangingTheField) {
  auto r = make_rig();
  r->m.key(10, '2');
  r->g.begin_waarden();
  // The 1 tells the caller to ask for the size. Eigen, Nx and Ny keep their standard values,
  // because it is the prompts that follow which set them.
  EXPECT_EQ(r->g.begin_tekst(), 1);
  EXPECT_EQ(r->g.Eigen, 0);
  EXPECT_EQ(r->g.Nx, 16);
  EXPECT_EQ(r->g.Ny, 8);
}

TEST(Menu, BeginningAGameResetsPointsAndClock) {
  auto r = make_rig();
  r->g.np = 12;
  r->g.klok = 500;
  // over is credited to the next budget: 300 ticks kept from an earlier game would add 16 seconds
  // to the first round.
  r->g.over = 300;
  // Offsets other than 0 belong to a field larger than the window; the standard 16 x 8 fills it
  // exactly, so both must return to 0.
  r->g.Ndx = 5;
  r->g.Ndy = 3;
  r->g.begin_waarden();
  EXPECT_EQ(r->g.np, 0);
  EXPECT_EQ(r->g.klok, 0);
  EXPECT_EQ(r->g.over, 0);
  EXPECT_EQ(r->g.Ndx, 0);
  EXPECT_EQ(r->g.Ndy, 0);
}

}  // namespace
