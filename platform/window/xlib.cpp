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
#include <cstdlib>

#include "platform/machine.hpp"

namespace platform::window::xlib {

namespace {

bool gone = false;
int (*before)(Display*) = nullptr;
Display* display = nullptr;
::Window drawable = 0;

// The strip, in memory the server reads it from (`shared`) or in the program's own.
XImage* image = nullptr;
XShmSegmentInfo segment;
bool shared = false;
uint32_t* own = nullptr;
GC gc = nullptr;
bool refused = false;  // the server would not share the memory
// The last request that sends from the shared strip, and whether the server may not have read
// it yet.
unsigned long last_put = 0;
bool busy = false;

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
  close_strip();
  XSetIOErrorHandler(before);
  display = nullptr;
  drawable = 0;
}

namespace {

// The strip in memory shared with the server; false where the server cannot share it.
bool share(Visual* visual, int depth, int w, int rows) {
  if (!XShmQueryExtension(display)) return false;
  image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                          static_cast<unsigned>(w), static_cast<unsigned>(rows));
  if (!image) return false;
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    image = nullptr;
    return false;
  }
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * rows, IPC_CREAT | 0600);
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
    return false;
  }
  image->data = segment.shmaddr;
  return true;
}

// The strip in the program's memory.
bool keep(Visual* visual, int depth, int w, int rows) {
  image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                       static_cast<unsigned>(w), static_cast<unsigned>(rows), 32, 0);
  if (!image) return false;
  if (image->bits_per_pixel != 32 ||
      !(own = static_cast<uint32_t*>(
            std::calloc(static_cast<size_t>(rows), static_cast<size_t>(image->bytes_per_line))))) {
    XDestroyImage(image);
    image = nullptr;
    return false;
  }
  image->data = reinterpret_cast<char*>(own);
  return true;
}

}  // namespace

Pixels open_strip(int w, int rows) {
  close_strip();
  XWindowAttributes a;
  if (!display || w <= 0 || rows <= 0 || !XGetWindowAttributes(display, drawable, &a) ||
      (a.visual->c_class != TrueColor && a.visual->c_class != DirectColor))  // SDL's ramp: linear
    return {};
  shared = share(a.visual, a.depth, w, rows);
  if (!shared && !keep(a.visual, a.depth, w, rows)) return {};
  if (!gc) gc = XCreateGC(display, drawable, 0, nullptr);
  return {reinterpret_cast<uint32_t*>(image->data), image->bytes_per_line,
          static_cast<uint32_t>(a.visual->red_mask), static_cast<uint32_t>(a.visual->green_mask),
          static_cast<uint32_t>(a.visual->blue_mask)};
}

void strip_ready() {
  // The server reads a shared strip when it takes the request, which may be after the program
  // has gone on: a strip drawn into again before then would show the next part in this one's
  // place. What the server has answered since tells without asking.
  if (busy && XLastKnownRequestProcessed(display) < last_put) XSync(display, False);
  busy = false;
}

void put(int sx, int sy, int x, int y, int w, int h) {
  if (shared) {
    XShmPutImage(display, drawable, gc, image, sx, sy, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), False);
    last_put = NextRequest(display) - 1;
    busy = true;
  } else {
    XPutImage(display, drawable, gc, image, sx, sy, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
  }
}

void flush() {
  XFlush(display);
}

void close_strip() {
  if (!image || gone) return;
  if (shared) {
    XShmDetach(display, &segment);
    XSync(display, False);  // the server is done with the memory before it goes
    shmdt(segment.shmaddr);
  }
  image->data = nullptr;
  XDestroyImage(image);
  image = nullptr;
  std::free(own);
  own = nullptr;
  shared = busy = false;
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
