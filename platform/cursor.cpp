/*
 * Compares the two colours of the cell under the cursor to choose the cursor's ink.
 */
#include "platform/cursor.hpp"

namespace platform {

int cursor_ink(const Screen& screen, const ShowState& state) {
  const uint8_t attr = screen.at(screen.cursor_x(), screen.cursor_y()).attr;
  // The paper leaves out bit 7, so inks 8 to 15 never match it.
  const int ink = attr & 0x0F, paper = (attr >> 4) & 7;
  if (ink != paper) return ink;
  return state.line_input ? 7 : -1;
}

}  // namespace platform
