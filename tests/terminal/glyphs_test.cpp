/*
 * Checks which glyph glyph_for picks for a code page byte, given whether the terminal takes UTF-8
 * and how many columns the character fills there. One test compares chosen bytes with whole
 * glyphs, the other sweeps all 256 bytes without UTF-8.
 */
#include "platform/terminal/glyphs.hpp"

#include <gtest/gtest.h>

namespace {

using platform::terminal::Glyph;
using platform::terminal::glyph_for;

TEST(Glyphs, CodePageCharactersWhereTheTerminalTakesThem) {
  struct {
    uint8_t b;
    bool utf8;
    int width;
    Glyph g;
  } cases[] = {
      {'A', true, 1, {U'A'}},
      {'A', false, 1, {U'A'}},
      {1, true, 1, {U'☺'}},
      {157, true, 1, {U'¥'}},
      {0xC9, true, 1, {U'╔'}},
      {0xDB, true, 1, {U'█'}},
      {0, true, 1, {U' '}},
      // Not one column wide here, or no UTF-8: a line-drawing or ASCII stand-in.
      {0xC9, true, 2, {U'+', 'l'}},
      {0xC9, false, 1, {U'+', 'l'}},
      {0xCD, false, 1, {U'=', 'q'}},
      {0xBA, false, 1, {U'|', 'x'}},
      {0xB1, false, 1, {U'#', 'a'}},
      {1, false, 1, {U'o'}},
      {157, false, 1, {U'Y'}},
      {0x82, true, -1, {U'e'}},
      {0xFF, false, 1, {U' '}},
  };
  for (auto& c : cases) {
    Glyph g = glyph_for(c.b, c.utf8, c.width);
    EXPECT_EQ(g, c.g) << "byte " << int(c.b) << (c.utf8 ? " in UTF-8" : " in ASCII") << " width "
                      << c.width;
  }
}

TEST(Glyphs, EveryStandInIsAPrintableAsciiCharacter) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int b = 0; b < 256; ++b) {
    Glyph g = glyph_for(static_cast<uint8_t>(b), false, 1);
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << "byte " << b;
  }
}

}  // namespace
