#pragma once
// Where the text cursor shows, for every machine that draws the text screen.

#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace platform {

// The colour the cursor is drawn in, or -1 where it cannot be seen. On the PC the cursor takes
// its cell's foreground, so on a cell whose ink is its background it is invisible (the game
// parks it on black cells to hide it); while a line is typed it always shows, in the console's
// own grey if need be.
int cursor_ink(const Screen& screen, const ShowState& state);

inline bool cursor_shown(const Screen& screen, const ShowState& state) {
  return cursor_ink(screen, state) >= 0;
}

}  // namespace platform
