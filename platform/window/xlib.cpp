#include "platform/window/xlib.hpp"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine.hpp"

namespace platform::window::xlib {

namespace {

bool gone = false;
int (*before)(Display*) = nullptr;
Display* display = nullptr;
::Window drawable = 0;

// The window's pixels, in memory the server reads them from.
XImage* image = nullptr;
XShmSegmentInfo segment;
GC gc = nullptr;
bool refused = false;  // the server would not share the memory

int refuse(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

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
  drawable = info.info.x11.window;
  before = XSetIOErrorHandler(lost);
  return true;
}

void unwatch() {
  close_image();
  XSetIOErrorHandler(before);
  display = nullptr;
  drawable = 0;
}

Pixels open_image(int w, int h) {
  close_image();
  XWindowAttributes a;
  if (!display || w <= 0 || h <= 0 || !XShmQueryExtension(display) ||
      !XGetWindowAttributes(display, drawable, &a) ||
      (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor))  // SDL's ramp: linear
    return {};
  image = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr,
                          &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!image) return {};
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    image = nullptr;
    return {};
  }
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
  segment.shmaddr =
      segment.shmid < 0 ? nullptr : static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) segment.shmaddr = nullptr;
  segment.readOnly = True;
  // A server elsewhere cannot share the memory: it says so with an error, once asked.
  bool attached = false;
  if (segment.shmaddr) {
    refused = false;
    XErrorHandler was = XSetErrorHandler(refuse);
    attached = XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(was);
    attached = attached && !refused;
  }
  // Marked for removal at once: the segment goes with the program however it ends.
  if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (segment.shmaddr) shmdt(segment.shmaddr);
    XDestroyImage(image);
    image = nullptr;
    return {};
  }
  image->data = segment.shmaddr;
  if (!gc) gc = XCreateGC(display, drawable, 0, nullptr);
  return {reinterpret_cast<uint32_t*>(image->data), image->bytes_per_line,
          static_cast<uint32_t>(a.visual->red_mask), static_cast<uint32_t>(a.visual->green_mask),
          static_cast<uint32_t>(a.visual->blue_mask)};
}

void put_image(const SDL_Rect* rects, int n) {
  // No wait for the server to have copied the pixels: those it takes are the latest, and
  // every change is sent after it is drawn, so the last thing shown is always right.
  for (int k = 0; k < n; ++k) {
    const SDL_Rect& r = rects[k];
    XShmPutImage(display, drawable, gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                 static_cast<unsigned>(r.h), False);
  }
  XFlush(display);
}

void close_image() {
  if (!image || gone) return;
  XShmDetach(display, &segment);
  XSync(display, False);  // the server is done with the memory before it goes
  shmdt(segment.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  image = nullptr;
  if (gc) XFreeGC(display, gc);
  gc = nullptr;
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
