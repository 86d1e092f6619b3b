/*
 * Reads string capabilities from ncurses and copies them without their padding marks.
 */
#include "platform/terminal/terminfo.hpp"

#include <curses.h>

#include <cstring>

namespace platform::terminal {

const char* cap_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

void append_unpadded(std::string& out, const char* s) {
  if (!s) return;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<')
      if (const char* end = std::strchr(p, '>')) {
        // In `$<5>`, `p` lands on `>` and the loop steps past it; an unclosed `$<` is copied.
        p = end;
        continue;
      }
    out += *p;
  }
}

}  // namespace platform::terminal
