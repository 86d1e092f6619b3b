#pragma once
// The window's connection to an X server, where SDL draws through Xlib: when the server goes
// away (killed, or the connection broken), Xlib would end the program on the spot, losing the
// game's recording. Watched, it prints one line and ends the game as closing the window does,
// and the display is not touched again.

#include <cstdint>

struct SDL_Window;

namespace platform::window::xlib {

// Takes over Xlib's handler of a lost connection for the display of `window`; false when
// `window` is not on an X display.
bool watch(SDL_Window* window);
// Puts Xlib's earlier handler back.
void unwatch();
// True once the display has gone.
bool display_gone();

// A strip of the window's width in which the changed parts of the window are drawn, one part
// beside the other, and from which they are sent: in memory shared with the server where it
// can share it (a change then costs a short request), else in the program's own (the pixels go
// in the request). 32 bits a pixel, `pitch` bytes a row, the colours where the masks say.
struct Pixels {
  uint32_t* px = nullptr;
  int pitch = 0;
  uint32_t red = 0, green = 0, blue = 0;
};
// Makes it `w` pixels wide and `rows` high (the last one goes); none (px null) where the window
// draws in other than 32 bits a pixel.
Pixels open_strip(int w, int rows);
// Returns once the server has read what was sent from the strip, so it may be drawn into again.
void strip_ready();
// Sends the strip's `w` x `h` pixels at (sx, sy) to the window at (x, y).
void put(int sx, int sy, int x, int y, int w, int h);
// Sends on the requests Xlib holds back.
void flush();
void close_strip();

// Whether the watched display has anything to read: events Xlib holds already (read along
// with a reply), or bytes on its socket. Without them a look at the events finds nothing.
bool pending();
// Waits up to `timeout_ms` (-1: without end) for the watched display to send something, or for
// `wake_fd` to be readable, without reading either: SDL reads the events afterwards, once.
// Returns at once when Xlib already holds events. `flush`: first sends what Xlib holds back.
// True when the display has sent something.
bool wait(int wake_fd, int timeout_ms, bool flush);

}  // namespace platform::window::xlib
