#pragma once
// The terminal's description, as ncurses has loaded it.

#include <string>

namespace platform::terminal {

// The string capability `name`, or null where the terminal has none.
const char* cap_string(const char* name);

// Appends the terminfo string `s` (may be null) to `out` as plain bytes, without its padding
// ("$<5>"), for a raw write.
void append_unpadded(std::string& out, const char* s);

}  // namespace platform::terminal
