#pragma once
// The title's block letters, a table shared by the title screen and the icon drawn from it at
// build time.

namespace game {

// A title letter: five rows of '1' (a filled block) and '0' (an empty one), all of one width.
struct Glyph {
  char teken;
  char rij[5][6];
};

inline constexpr Glyph kGlyphs[] = {
    {'g', {"01111", "10000", "10011", "10001", "01111"}},
    {'o', {"01110", "10001", "10001", "10001", "01110"}},
    {'r', {"1110", "1001", "1110", "1010", "1001"}},
    {'v', {"1001", "1001", "1001", "0110", "0110"}},
    {'e', {"1111", "1000", "1110", "1000", "1111"}},
    {'l', {"1000", "1000", "1000", "1000", "1111"}},
};

}  // namespace game
