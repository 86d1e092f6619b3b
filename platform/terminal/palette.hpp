#pragma once
// The PC's sixteen text colours on the colours a terminal has.

#include <cstdint>

#include "platform/vga_palette.hpp"

namespace platform::terminal {

// How one PC colour is drawn: terminal colour numbers for the foreground and the (black)
// background, and the attributes that stand in for brightness where colours run short.
// `fg` and `bg` are -1 on a terminal without colours.
struct Ink {
  int fg, bg;
  bool bold = false, dim = false;
  bool underline = false, reverse = false;  // on a terminal without colours only
  bool operator==(const Ink&) const = default;
};

// `colours` is the terminal's number of colours (terminfo's `colors`; 0: none). Without
// colours the PC's monochrome adapter is followed: blue ink underlined, the intensity bit
// bright (bold); dark grey is dim, and bright yellow, the colour of the board's cursor,
// reversed, so that it shows on every cell. On eight colours brown is dim yellow, apart from
// the bright yellow of the cursor.
Ink ink_for(int pc_colour, int colours);

// The entry of the 256-colour palette's fixed part (the 6 x 6 x 6 cube and the grey ramp,
// 16-255) nearest to `rgb`.
int nearest_fixed_256(uint32_t rgb);

}  // namespace platform::terminal
