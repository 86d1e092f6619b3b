#pragma once
// The window's connection to an X server, where SDL draws through Xlib: when the server goes
// away (killed, or the connection broken), Xlib would end the program on the spot, losing the
// game's recording. Watched, it prints one line and ends the game as closing the window does,
// and the display is not touched again.

struct SDL_Window;

namespace platform::window::xlib {

// Takes over Xlib's handler of a lost connection; true once done.
bool watch();
// Puts Xlib's earlier handler back.
void unwatch();
// True once the display has gone.
bool display_gone();

// Waits up to `timeout_ms` (-1: without end) for the display of `window` to send something, or
// for `wake_fd` to be readable, without reading either: SDL reads the events afterwards, once.
// Returns at once when Xlib already holds events. False when `window` is not on an X display.
bool wait(SDL_Window* window, int wake_fd, int timeout_ms);

}  // namespace platform::window::xlib
