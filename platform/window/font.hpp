#pragma once
// The VGA's text glyphs, taken at run time from a console font of the system: 8 x 16 pixels,
// one glyph for every code page 437 byte.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::window {

struct Font {
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  // Row by row, top first; bit 7 is the leftmost pixel. Indexed by code page 437 byte.
  uint8_t glyph[256][kHeight] = {};
  // The bytes the font has no glyph for; they show blank.
  int missing = 0;
};

// Reads a PSF1 or PSF2 font of 8 x 16 glyphs from its bytes. With a Unicode table each byte
// takes the glyph of its character in code page 437; without one the font is taken to be in
// the PC's own order. False when the bytes are no such font.
bool parse_psf(const uint8_t* data, size_t size, Font& font);

// Reads the font file at `path`, gzip-compressed or not.
bool read_font(const char* path, Font& font);

// The console fonts looked for, in order, ending with nullptr: Debian's console-data first, then
// where kbd keeps the same font on other systems.
extern const char* const kFontPaths[];

// Reads the first font of `paths` (ending with nullptr) that can be read. False, with one line
// naming the files looked for in `error`, when none can.
bool find_font(const char* const* paths, Font& font, std::string& error);

}  // namespace platform::window
