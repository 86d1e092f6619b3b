#include "platform/window/xlib.hpp"

#include <X11/Xlib.h>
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

}  // namespace platform::window::xlib
