#include "platform/terminal/palette.hpp"

#include <gtest/gtest.h>

namespace {

using platform::terminal::Ink;
using platform::terminal::ink_for;

// Worked out by hand from the VGA values: each the nearest entry of the fixed cube
// (0, 95, 135, 175, 215, 255) or grey ramp (8 + 10k, from 232).
TEST(Palette, EachPcColourOnEachKindOfTerminal) {
  struct {
    int pc;
    Ink on256, on16, on8;
  } cases[] = {
      {0, {16, 16}, {0, 0}, {0, 0}},
      {1, {19, 16}, {4, 0}, {4, 0}},
      {2, {34, 16}, {2, 0}, {2, 0}},
      {3, {37, 16}, {6, 0}, {6, 0}},
      {4, {124, 16}, {1, 0}, {1, 0}},
      {5, {127, 16}, {5, 0}, {5, 0}},
      {6, {130, 16}, {3, 0}, {3, 0, false, true}},  // dim: apart from the cursor's bright yellow
      {7, {248, 16}, {7, 0}, {7, 0}},               // AAAAAA: grey 168 is nearer than cube 175
      {8, {240, 16}, {8, 0}, {7, 0, false, true}},  // 555555: grey 88; dim white on 8 colours
      {9, {63, 16}, {12, 0}, {4, 0, true}},
      {10, {83, 16}, {10, 0}, {2, 0, true}},
      {11, {87, 16}, {14, 0}, {6, 0, true}},
      {12, {203, 16}, {9, 0}, {1, 0, true}},
      {13, {207, 16}, {13, 0}, {5, 0, true}},
      {14, {227, 16}, {11, 0}, {3, 0, true}},
      {15, {231, 16}, {15, 0}, {7, 0, true}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ink_for(c.pc, 256), c.on256) << "colour " << c.pc << " on 256";
    EXPECT_EQ(ink_for(c.pc, 16), c.on16) << "colour " << c.pc << " on 16";
    EXPECT_EQ(ink_for(c.pc, 8), c.on8) << "colour " << c.pc << " on 8";
  }
}

TEST(Palette, BlinkBitDoesNotChangeTheColour) {
  EXPECT_EQ(ink_for(0x8F, 256), ink_for(15, 256));
  EXPECT_EQ(ink_for(0x8F, 8), ink_for(15, 8));
}

// Without colours: the monochrome adapter's underline for blue ink and bright for the intensity
// bit; dark grey dim and the cursor's bright yellow reversed, so each shows on every cell.
TEST(Palette, TerminalWithoutColoursShowsColoursByAttributes) {
  struct {
    int pc;
    Ink want;
  } cases[] = {
      {1, {-1, -1, false, false, true}},  // covered cell
      {9, {-1, -1, true, false, true}},
      {7, {-1, -1}},
      {6, {-1, -1}},                             // uncovered empty cell
      {15, {-1, -1, true}},                      // the option in force, the mine
      {8, {-1, -1, false, true}},                // the greyed option
      {14, {-1, -1, true, false, false, true}},  // the cursor frame
      {12, {-1, -1, true}},
  };
  for (auto& c : cases) EXPECT_EQ(ink_for(c.pc, 0), c.want) << "colour " << c.pc;
  EXPECT_EQ(ink_for(14, 88), ink_for(14, 16));  // 88-colour terminals take the ANSI sixteen
}

}  // namespace
