#pragma once
// How each code page 437 byte is drawn in this terminal.

#include <cstdint>

namespace platform::terminal {

// A Unicode character, or where `acs` is set, ncurses' line-drawing character of that name
// (the letters of the VT100 alternate character set, as in `NCURSES_ACS`).
struct Glyph {
  char32_t ch;
  char acs = 0;
  bool operator==(const Glyph&) const = default;
};

// The glyph of byte `b`: the code page's own character where the locale is UTF-8 and the
// terminal takes it as one column (`width`, as wcwidth gives it), else a line-drawing or
// ASCII stand-in, so that every cell stays one column wide.
Glyph glyph_for(uint8_t b, bool utf8, int width);

}  // namespace platform::terminal
