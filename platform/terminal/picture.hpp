#pragma once
// The graphics screen shown in the terminal, over the whole terminal.

#include "platform/machine.hpp"

namespace platform::terminal {

// Shows `frame` over the terminal of `rows` x `cols` cells. Called with ncurses in program mode,
// on the alternate screen; may be called again with the same frame after a resize.
void show_picture(const Frame& frame, int rows, int cols);

// Takes the picture off the terminal (deleting any real pixels it sent), so the text screen can
// be drawn again in full.
void close_picture();

}  // namespace platform::terminal
