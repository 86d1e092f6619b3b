#include "platform/window/window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/vga_palette.hpp"
#include "platform/window/compose.hpp"
#include "platform/window/signals.hpp"
#include "platform/window/xlib.hpp"

namespace platform::window {

namespace {

// The keyboard buffer holds one byte less than its size.
constexpr int kKeyRoom = 255;

// A key held back for room in the keyboard buffer is looked at again this often.
constexpr int kBlockedRetryMs = 10;

// How long after the display last sent something the window keeps looking at its events.
constexpr int kSettleMs = 250;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Pointer and keyboard events the game has no use for would only wake it.
constexpr uint32_t kUnwanted[] = {
    SDL_KEYUP,         SDL_TEXTEDITING,   SDL_TEXTEDITING_EXT, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
    SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,    SDL_FINGERDOWN,      SDL_FINGERUP,    SDL_FINGERMOTION,
    SDL_MULTIGESTURE,  SDL_DOLLARGESTURE, SDL_CLIPBOARDUPDATE, SDL_DROPFILE,    SDL_DROPTEXT,
    SDL_DROPBEGIN,     SDL_DROPCOMPLETE,  SDL_POLLSENTINEL,
};

// The first window is the largest whole multiple of 720 x 540 that leaves room on the display.
void first_size(int& w, int& h) {
  SDL_Rect usable;
  int k = 1;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    k = std::max(1, std::min(usable.w * 9 / 10 / 720, usable.h * 9 / 10 / 540));
  w = 720 * k;
  h = 540 * k;
}

}  // namespace

Window::Window(const Font& font, Speaker* speaker, Scaling scaling)
    : font_(font), speaker_(speaker), painter_(scaling), start_ms_(steady_ms()) {}

std::unique_ptr<Window> Window::open(const Font& font, Speaker* speaker, Scaling scaling,
                                     std::string& error) {
  std::unique_ptr<Window> w(new Window(font, speaker, scaling));
  if (!w->start(error)) return nullptr;
  return w;
}

bool Window::start(std::string& error) {
  // The program handles its signals itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "gorvel");
  // A text screen in a window, often left waiting: the desktop's compositor stays on, and so
  // does its screen saver.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The input method reads its compose table as the video starts: a trimmed one costs less
  // memory and types the same.
  compose::use_trimmed();
  const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  compose::restore();
  if (!up) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing: a window no one sees is no
  // window, unless SDL_VIDEODRIVER asks for just that (the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strstr(asked, driver))) {
    error = "cannot open a window: no display";
    close();
    return false;
  }
  // Where the system can show the window's own pixels directly, it does: only the cells that
  // changed are sent, with no 3D renderer behind them (which, without a graphics card, would
  // cost more than the whole game).
  if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "offscreen") == 0))
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int w, h;
  first_size(w, h);
  window_ = SDL_CreateWindow("gorvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE);
  wake_event_ = SDL_RegisterEvents(1);
  if (!window_ || wake_event_ == static_cast<uint32_t>(-1)) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  if (driver && std::strcmp(driver, "x11") == 0) xlib_handler_ = xlib::watch(window_);
  SDL_SetWindowMinimumSize(window_, 720 / 2, 540 / 2);
  for (uint32_t type : kUnwanted) SDL_EventState(type, SDL_DISABLE);
  SDL_StartTextInput();
  if (!signals::install(wake_event_)) {
    error = "cannot watch for signals";
    close();
    return false;
  }
  new_surface();
  if (!surface_ && !strip_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    close();
    return false;
  }
  return true;
}

Window::~Window() {
  close();
}

void Window::close() {
  if (beep_end_ms_ >= 0 && speaker_) speaker_->off();
  beep_end_ms_ = -1;
  signals::uninstall();
  if (xlib::display_gone()) {
    // SDL's video would talk to the server that is gone: what it holds goes with the program.
    window_ = nullptr;
    surface_ = shadow_ = nullptr;
    strip_ = false;
    return;
  }
  if (shadow_) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  surface_ = nullptr;
  strip_ = false;
  if (strip_format_) SDL_FreeFormat(strip_format_);
  strip_format_ = nullptr;
  if (xlib_handler_) xlib::unwatch();
  xlib_handler_ = false;
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The sound system may still be open: SDL itself goes only with the last of its parts.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  window_ = nullptr;
}

int64_t Window::now_ms() {
  return steady_ms() - start_ms_;
}

int64_t Window::calendar_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

void Window::take_events(KeyQueue& keys) {
  if (xlib::display_gone()) throw Exit{1};
  pump();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) > 0) on_event(e);
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_LASTEVENT) > 0) on_event(e);
  take_signal();

  blocked_ = false;
  SDL_Event ev[2];
  int n;
  while ((n = SDL_PeepEvents(ev, 2, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEMOTION - 1)) > 0) {
    const KeyCodes k = reader_.decode(ev[0], n > 1 ? &ev[1] : nullptr);
    if (k.n > kKeyRoom - keys.size()) {
      blocked_ = true;
      return;
    }
    SDL_PeepEvents(ev, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEMOTION - 1);
    reader_.took(ev[0], k);
    if (k.interrupt) throw Exit{1};
    if (k.fullscreen) toggle_fullscreen();
    for (int i = 0; i < k.n; ++i) keys.push(k.bytes[i]);
  }
}

void Window::pump() {
  // Once a wake is enough: the game asks for keys many times a wake, and within the same
  // millisecond the display has had no time to send more; a wait that ends looks again.
  const int64_t now = now_ms();
  if (now == pumped_ms_) return;
  pumped_ms_ = now;
  if (xlib_handler_) {
    // On X, a look at the events when the display sent nothing would only read its socket in
    // vain, several times over. SDL finishes some of its work for events a while after they
    // came (a change of focus, 200 ms on): for as long, every wake looks.
    if (xlib::pending())
      pump_until_ms_ = now + kSettleMs;
    else if (now > pump_until_ms_)
      return;
    flush_ = true;
  }
  SDL_PumpEvents();
}

void Window::on_event(const SDL_Event& e) {
  if (e.type == SDL_QUIT) throw Exit{1};
  if (e.type != SDL_WINDOWEVENT) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      throw Exit{1};
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      new_surface();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (strip_) {
        const Rect all = {0, 0, width_, height_};
        send(&all, 1);
      } else if (surface_) {
        SDL_UpdateWindowSurface(window_);
      }
      break;
    default:
      break;
  }
}

void Window::take_signal() {
  const int sig = signals::take();
  if (sig == SIGINT) throw Exit{1};  // Ctrl-C in the terminal that started it: as Esc
  if (sig) throw Exit{128 + sig, sig};
}

void Window::poll(KeyQueue& keys) {
  take_events(keys);
  tend(now_ms());
}

void Window::wait(KeyQueue& keys, int64_t until_ms) {
  for (;;) {
    take_events(keys);
    if (!keys.empty()) return;
    const int64_t now = now_ms();
    if (until_ms >= 0 && now >= until_ms) return;
    tend(now);
    idle(now, until_ms);
  }
}

void Window::sleep(KeyQueue& keys, int ms) {
  const int64_t end = now_ms() + ms;
  // The events are taken after each wait, which watches the display itself: a look before it
  // would only find what the wait finds.
  int64_t now = now_ms();
  if (now >= end) take_events(keys);
  for (;;) {
    tend(now);
    if (now >= end) return;
    idle(now, end);
    take_events(keys);
    now = now_ms();
  }
}

int64_t Window::next_change(int64_t now) const {
  int64_t t = -1;
  auto sooner = [&t](int64_t at) {
    if (at >= 0 && (t < 0 || at < t)) t = at;
  };
  sooner(beep_end_ms_);
  if (!picture_open_) sooner(presenter_.next_change(now));
  return t;
}

void Window::idle(int64_t now, int64_t until_ms) {
  int64_t t = next_change(now);
  if (until_ms >= 0 && (t < 0 || until_ms < t)) t = until_ms;
  if (xlib_handler_ && pump_until_ms_ > now && (t < 0 || pump_until_ms_ < t)) t = pump_until_ms_;
  if (t >= 0 && t <= now) return;
  if (blocked_) {
    // The queued key stays SDL's until the game makes room for it; only time moves on here.
    SDL_Delay(static_cast<uint32_t>(t < 0 ? kBlockedRetryMs
                                          : std::min<int64_t>(t - now, kBlockedRetryMs)));
    return;
  }
  const int wait = static_cast<int>(t < 0 ? -1 : std::min<int64_t>(t - now, INT32_MAX));
  // On X the wait is for the display's socket itself: SDL's own wait would read the events
  // twice over before it sleeps, and the next look for keys reads them once more.
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
  if (xlib_handler_) {
    // Only what SDL may have left unsent needs flushing: a flush reads the socket too.
    const bool sent = xlib::wait(signals::wake_fd(), wait, flush_);
    flush_ = false;
    // A wait that found the display quiet has looked already.
    const int64_t after = now_ms();
    pumped_ms_ = sent || after <= pump_until_ms_ ? -1 : after;
    return;
  }
  SDL_WaitEventTimeout(nullptr, wait);
  pumped_ms_ = now_ms();
}

void Window::tend(int64_t now) {
  if (beep_end_ms_ >= 0 && now >= beep_end_ms_) {
    beep_end_ms_ = -1;
    if (speaker_) speaker_->off();
  }
  if (!picture_open_ && presenter_.due(now)) draw_text();
}

void Window::present(const Screen& screen, const ShowState& state) {
  if (presenter_.take(screen, state) && !picture_open_) draw_text();
}

void Window::draw_text() {
  if (strip_) {
    const int n = presenter_.draw_runs(now_ms(), painter_, runs_);
    if (n) show(runs_, n);
    return;
  }
  if (!surface_) return;
  SDL_Surface* target = shadow_ ? shadow_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  Rect rows[kRows];
  const int n = presenter_.draw(now_ms(), painter_, rows);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (n) show(rows, n);
}

void Window::show(const Rect* rects, int n) {
  if (xlib::display_gone()) return;
  if (strip_) {
    send(rects, n);
    updates_.fetch_add(1, std::memory_order_release);
    return;
  }
  SDL_Rect r[kRows + 1];
  n = std::min(n, kRows + 1);
  for (int k = 0; k < n; ++k) {
    r[k] = {rects[k].x, rects[k].y, rects[k].w, rects[k].h};
    if (shadow_) SDL_BlitSurface(shadow_, &r[k], surface_, &r[k]);
  }
  // A window whose size changed since the last look at its events needs new pixels first;
  // they are drawn whole and sent once more.
  if (SDL_UpdateWindowSurfaceRects(window_, r, n) != 0 && !renewing_) {
    renewing_ = true;
    new_surface();
    renewing_ = false;
    return;
  }
  updates_.fetch_add(1, std::memory_order_release);
}

void Window::send(const Rect* rects, int n) {
  // Parts go side by side, in shelves down the strip, each draw's after the last one's; a part
  // higher than the strip goes in bands. Only when the strip is full and begins again at the
  // top must the server have read it: a draw of a few cells rarely waits.
  for (int k = 0; k < n; ++k) {
    const int x0 = std::max(rects[k].x, 0), x1 = std::min(rects[k].x + rects[k].w, width_);
    const int y1 = std::min(rects[k].y + rects[k].h, height_);
    if (x0 >= x1) continue;
    for (int y = std::max(rects[k].y, 0); y < y1;) {
      const int w = x1 - x0, h = std::min(y1 - y, strip_rows_);
      if (strip_x_ + w > width_) {
        strip_x_ = 0;
        strip_y_ += strip_shelf_;
        strip_shelf_ = 0;
      }
      if (strip_y_ + h > strip_rows_) {
        strip_x_ = strip_y_ = strip_shelf_ = 0;
        xlib::strip_ready();
      }
      painter_.render({x0, y, w, h},
                      strip_px_ + static_cast<size_t>(strip_y_) * strip_pitch_ + strip_x_,
                      strip_pitch_);
      xlib::put(strip_x_, strip_y_, x0, y, w, h);
      strip_x_ += w;
      strip_shelf_ = std::max(strip_shelf_, h);
      y += h;
    }
  }
  xlib::flush();
}

void Window::new_surface() {
  if (shadow_) SDL_FreeSurface(shadow_);
  shadow_ = nullptr;
  surface_ = nullptr;
  strip_ = false;
  if (strip_format_) SDL_FreeFormat(strip_format_);
  strip_format_ = nullptr;
  flush_ = true;
  uint32_t colours[16];
  // On X the window keeps none of its pixels: SDL's would be the whole window's, and SDL
  // would have it wait for the server after every change it sends.
  if (xlib_handler_ && !strip_refused_) {
    int w, h;
    SDL_GetWindowSize(window_, &w, &h);
    // Two rows of cells, each with the pixels its neighbours' edges share, and a few more.
    const Rect a = fit(w, h, painter_.scaling());
    const int rows = std::min(h, std::max(16, 2 * ((a.h + kRows - 1) / kRows + 2)));
    const xlib::Pixels p = xlib::open_strip(w, rows);
    if (p.px)
      strip_format_ = SDL_AllocFormat(SDL_MasksToPixelFormatEnum(32, p.red, p.green, p.blue, 0));
    if (!strip_format_) {
      xlib::close_strip();
      strip_refused_ = true;  // SDL's way from here on
    } else {
      strip_ = true;
      strip_px_ = p.px;
      strip_pitch_ = p.pitch / 4;
      strip_rows_ = rows;
      strip_x_ = strip_y_ = strip_shelf_ = 0;
      width_ = w;
      height_ = h;
      for (int c = 0; c < 16; ++c)
        colours[c] = SDL_MapRGB(strip_format_, kVgaRgb[c] >> 16, (kVgaRgb[c] >> 8) & 0xFF,
                                kVgaRgb[c] & 0xFF);
      painter_.target(nullptr, 0, w, h, colours);
      presenter_.invalidate();
      picture_drawn_ = picture_open_ && picture_;
      if (picture_drawn_)
        painter_.picture(*picture_);
      else if (!picture_open_)
        presenter_.draw_runs(now_ms(), painter_, runs_);  // sent with the rest below
      const Rect all = {0, 0, width_, height_};
      show(&all, 1);
      return;
    }
  }
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  width_ = surface_->w;
  height_ = surface_->h;
  SDL_Surface* target = surface_;
  if (surface_->format->BytesPerPixel != 4) {
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!shadow_) {
      surface_ = nullptr;
      return;
    }
    target = shadow_;
  }
  for (int c = 0; c < 16; ++c)
    colours[c] =
        SDL_MapRGB(target->format, kVgaRgb[c] >> 16, (kVgaRgb[c] >> 8) & 0xFF, kVgaRgb[c] & 0xFF);
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  painter_.target(static_cast<uint32_t*>(target->pixels), target->pitch, width_, height_, colours);
  painter_.clear();
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  presenter_.invalidate();
  picture_drawn_ = false;
  if (picture_open_ && picture_)
    draw_picture();
  else if (!picture_open_)
    draw_text();
  const Rect all = {0, 0, width_, height_};
  show(&all, 1);
}

void Window::toggle_fullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  flush_ = true;
}

bool Window::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool Window::open_picture() {
  if (!picture_) picture_ = std::make_unique<Frame>();
  picture_open_ = true;
  picture_drawn_ = false;
  return true;
}

void Window::show_picture(const Frame& frame) {
  if (!picture_open_) return;
  if (picture_drawn_ && std::memcmp(picture_->px, frame.px, sizeof frame.px) == 0) return;
  std::memcpy(picture_->px, frame.px, sizeof frame.px);
  draw_picture();
}

void Window::draw_picture() {
  if (strip_) {
    painter_.picture(*picture_);
    picture_drawn_ = true;
    const Rect a = painter_.area();
    show(&a, 1);
    return;
  }
  if (!surface_) return;
  SDL_Surface* target = shadow_ ? shadow_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  painter_.picture(*picture_);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  picture_drawn_ = true;
  const Rect a = painter_.area();
  show(&a, 1);
}

void Window::close_picture() {
  picture_open_ = false;
  // The text screen comes back blank, and the game draws it anew.
  presenter_.forget();
  if (strip_) {
    painter_.clear();
    const Rect all = {0, 0, width_, height_};
    show(&all, 1);
    return;
  }
  if (!surface_) return;
  SDL_Surface* target = shadow_ ? shadow_ : surface_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  painter_.clear();
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  const Rect all = {0, 0, width_, height_};
  show(&all, 1);
}

void Window::title(const char* text) {
  if (window_) SDL_SetWindowTitle(window_, text);
  flush_ = true;
}

void Window::bell() {
  if (!speaker_) return;
  speaker_->tone(kBellHz);
  beep_end_ms_ = now_ms() + kBellMs;
}

uint32_t Window::pixel(int x, int y) const {
  if (strip_) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint32_t v;
    painter_.render({x, y, 1, 1}, &v, 1);
    uint8_t r, g, b;
    SDL_GetRGB(v, strip_format_, &r, &g, &b);
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
  }
  const SDL_Surface* s = shadow_ ? shadow_ : surface_;
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  const uint32_t v =
      static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (s->pitch / 4) + x];
  uint8_t r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

}  // namespace platform::window
