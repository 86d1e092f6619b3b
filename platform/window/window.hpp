#pragma once
// The PC's screen and keyboard in a window of its own (SDL2): the VGA's text mode drawn from a
// console font, blinking and cursor at the VGA's rates, the 640 x 480 picture pixel for pixel.

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/window/font.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/painter.hpp"
#include "platform/window/presenter.hpp"

namespace platform::window {

// The PC's beep for byte 7: the tone its BIOS gave, the timer counting 1331 (about 896 Hz),
// for 31/64 of a second.
inline constexpr int kBellHz = 1193182 / 1331;
inline constexpr int kBellMs = 31 * 1000 / 64;

class Window : public Backend {
 public:
  // Opens the window, drawing with `font`; `speaker` (may be null, else it must outlive the
  // window) sounds the bell. nullptr, with a one-line reason in `error`, when no window can be
  // opened here. One window at a time.
  static std::unique_ptr<Window> open(const Font& font, Speaker* speaker, Scaling scaling,
                                      std::string& error);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  // Closing the window ends the program as Esc does (status 1), from any of these three; so do
  // Ctrl+C, SIGINT and the loss of the display, while every other signal that would end the
  // program ends it with 128 + the signal.
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  bool open_picture() override;
  void show_picture(const Frame& frame) override;
  void close_picture() override;
  void bell() override;
  void title(const char* text) override;
  void close() override;

  // What the window shows, as 0xRRGGBB, and its size in pixels; the area that holds the screen.
  uint32_t pixel(int x, int y) const;
  int width() const { return width_; }
  int height() const { return height_; }
  Rect area() const { return painter_.area(); }
  SDL_Window* sdl_window() const { return window_; }
  bool fullscreen() const;
  // How many times the window's pixels were sent to the display; another thread may look.
  int64_t updates() const { return updates_.load(std::memory_order_acquire); }

 protected:
  // `open` is the way in; a test machine with a clock of its own derives from the window.
  Window(const Font& font, Speaker* speaker, Scaling scaling = Scaling::kSharp);
  bool start(std::string& error);

 private:
  // Takes what SDL has queued: window events and signals first, then keys for as long as the
  // keyboard buffer has room for them (the rest wait in SDL's queue).
  void take_events(KeyQueue& keys);
  // Has SDL read the display's events, where there may be some.
  void pump();
  void on_event(const SDL_Event& e);
  void take_signal();
  // Ends the beep and redraws the cells whose blinking or cursor changed, when due.
  void tend(int64_t now);
  // Sleeps until an event comes, or `until_ms` (-1: no limit), or the next thing `tend` must do.
  void idle(int64_t now, int64_t until_ms);
  int64_t next_change(int64_t now) const;

  void new_surface();
  void draw_text();
  void draw_picture();
  void show(const Rect* rects, int n);
  // Draws `rects` of the window in the strip, part after part, and sends them.
  void send(const Rect* rects, int n);
  void toggle_fullscreen();

  Font font_;
  Speaker* speaker_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's pixels, where SDL keeps them
  SDL_Surface* shadow_ = nullptr;   // drawn into where the window's pixels are not 32 bits
  // On X the window keeps none of its pixels: the painter makes each part that changed in a
  // strip, from which it goes to the server.
  bool strip_ = false;
  bool strip_refused_ = false;  // the display draws in other than 32 bits: SDL's way
  uint32_t* strip_px_ = nullptr;
  int strip_pitch_ = 0, strip_rows_ = 0;             // in pixels
  int strip_x_ = 0, strip_y_ = 0, strip_shelf_ = 0;  // where the next part goes
  SDL_PixelFormat* strip_format_ = nullptr;
  Rect runs_[Presenter::kMaxRuns];
  bool renewing_ = false;
  bool xlib_handler_ = false;  // the window watches Xlib's connection to the display
  Painter painter_;
  int width_ = 0, height_ = 0;
  KeyReader reader_;
  uint32_t wake_event_ = 0;
  bool blocked_ = false;  // a key waits in SDL's queue for room in the keyboard buffer
  // When the window last looked at the display's events: each look costs calls to the
  // server's socket.
  int64_t pumped_ms_ = -1;
  // On X: until when every look reads the events, and whether SDL may have left requests
  // unsent since the last wait.
  int64_t pump_until_ms_ = 0;
  bool flush_ = true;
  int64_t start_ms_;
  int64_t beep_end_ms_ = -1;
  std::atomic<int64_t> updates_{0};

  Presenter presenter_{font_};

  bool picture_open_ = false;
  std::unique_ptr<Frame> picture_;  // the picture on show
  bool picture_drawn_ = false;
};

}  // namespace platform::window
