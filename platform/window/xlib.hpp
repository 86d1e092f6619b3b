#pragma once
// The window's connection to an X server, where SDL draws through Xlib: when the server goes
// away (killed, or the connection broken), Xlib would end the program on the spot, losing the
// game's recording. Watched, it prints one line and ends the game as closing the window does,
// and the display is not touched again.

#include <cstdint>

struct SDL_Window;
struct SDL_Rect;

namespace platform::window::xlib {

// Takes over Xlib's handler of a lost connection for the display of `window`; false when
// `window` is not on an X display.
bool watch(SDL_Window* window);
// Puts Xlib's earlier handler back.
void unwatch();
// True once the display has gone.
bool display_gone();

// The window's pixels in memory shared with the server, so that sending a change costs a short
// request, with no wait for the server: 32 bits a pixel, `pitch` bytes a row, the colours where
// the masks say.
struct Pixels {
  uint32_t* px = nullptr;
  int pitch = 0;
  uint32_t red = 0, green = 0, blue = 0;
};
// Makes them for a window of `w` x `h` (the last ones go); none (px null) where the server
// cannot share memory with the program or draws in other than 32 bits.
Pixels open_image(int w, int h);
// Sends `rects` of them to the window.
void put_image(const SDL_Rect* rects, int n);
void close_image();

// Whether the watched display has anything to read: events Xlib holds already (read along
// with a reply), or bytes on its socket. Without them a look at the events finds nothing.
bool pending();
// Waits up to `timeout_ms` (-1: without end) for the watched display to send something, or for
// `wake_fd` to be readable, without reading either: SDL reads the events afterwards, once.
// Returns at once when Xlib already holds events. `flush`: first sends what Xlib holds back.
// True when the display has sent something.
bool wait(int wake_fd, int timeout_ms, bool flush);

}  // namespace platform::window::xlib
