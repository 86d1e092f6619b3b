#include "platform/window/xlib.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine.hpp"

namespace platform::window::xlib {

namespace {

bool gone = false;
int (*before)(Display*) = nullptr;

// Xlib ends the program when this returns, so it does not: the game unwinds as from any other
// end, through SDL's and Xlib's frames, and keeps its recording on the way out.
int lost(Display*) {
  if (gone) _exit(1);  // the display is not touched once gone: a last resort
  gone = true;
  std::fputs("gorvel: the window's display went away\n", stderr);
  throw Exit{1};
}

}  // namespace

bool watch() {
  before = XSetIOErrorHandler(lost);
  return true;
}

void unwatch() {
  XSetIOErrorHandler(before);
}

bool display_gone() {
  return gone;
}

bool wait(SDL_Window* window, int wake_fd, int timeout_ms) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* d = info.info.x11.display;
  if (XEventsQueued(d, QueuedAlready) > 0) return true;
  XFlush(d);
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
  return true;
}

}  // namespace platform::window::xlib
