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
Display* display = nullptr;

// Xlib ends the program when this returns, so it does not: the game unwinds as from any other
// end, through SDL's and Xlib's frames, and keeps its recording on the way out.
int lost(Display*) {
  if (gone) _exit(1);  // the display is not touched once gone: a last resort
  gone = true;
  std::fputs("gorvel: the window's display went away\n", stderr);
  throw Exit{1};
}

}  // namespace

bool watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  before = XSetIOErrorHandler(lost);
  return true;
}

void unwatch() {
  XSetIOErrorHandler(before);
  display = nullptr;
}

bool display_gone() {
  return gone;
}

bool pending() {
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd fd = {ConnectionNumber(display), POLLIN, 0};
  return poll(&fd, 1, 0) != 0;
}

bool wait(int wake_fd, int timeout_ms, bool flush) {
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  if (flush) {
    XFlush(display);  // which reads what has come
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
  }
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  return poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms) != 0 && fds[0].revents != 0;
}

}  // namespace platform::window::xlib
