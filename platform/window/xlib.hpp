#pragma once
// The window's connection to an X server, where SDL draws through Xlib: when the server goes
// away (killed, or the connection broken), Xlib would end the program on the spot, losing the
// game's recording. Watched, it prints one line and ends the game as closing the window does,
// and the display is not touched again.

namespace platform::window::xlib {

// Takes over Xlib's handler of a lost connection; true once done.
bool watch();
// Puts Xlib's earlier handler back.
void unwatch();
// True once the display has gone.
bool display_gone();

}  // namespace platform::window::xlib
