#pragma once
// Code page 437, the PC's character set, and its Unicode equivalents.

#include <cstdint>

namespace platform {

// The glyph of every byte as the PC shows it: 1 is ☺, 157 is ¥; no byte is a control character.
extern const char32_t kCp437[256];

// The byte whose glyph is `c`, or -1 when code page 437 has no such glyph.
int cp437_from_unicode(char32_t c);

// Appends the UTF-8 form of `c` to `out` (room for 4 bytes); returns the number of bytes written.
int utf8_encode(char32_t c, char* out);

}  // namespace platform
