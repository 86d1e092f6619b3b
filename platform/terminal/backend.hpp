#pragma once
// The PC's screen and keyboard in a terminal, through ncursesw on the alternate screen.

#include <termios.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/keys.hpp"
#include "platform/terminal/palette.hpp"
#include "platform/terminal/presenter.hpp"

namespace platform::terminal {

class Terminal : public Backend, private CellSink {
 public:
  Terminal();
  ~Terminal() override;

  // Takes over the terminal on standard input and output. False, with the reason in `error`
  // and the terminal left as it was, when it cannot.
  bool open(std::string& error);
  // Gives the terminal back as it was, discarding keys typed but not read, and writes out what
  // was held back of standard error. Safe to call more than once.
  void close() override;


  // Called once, right after the first screen has been sent.
  std::function<void()> after_first_screen;

  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  bool open_picture() override { return true; }
  void show_picture(const Frame& frame) override;
  void close_picture() override;
  void bell() override;

 private:
  void cell(int col, int row, Cell c) override;
  void cursor(int col, int row, bool shown) override;

  bool watch();
  void setup_colours();
  void learn_keys();
  void build_restore();
  // One look at the terminal and the signals, waiting at most until `until_ms` (-1: no limit).
  void wait_once(KeyQueue& keys, int64_t until_ms);
  void read_keys(KeyQueue& keys);
  void take_signals();
  void suspend();
  void resize();
  void repaint();
  void flush();
  void draw_notice();
  bool too_small() const;

  bool open_ = false;
  termios shell_ = {};
  void* screen_ = nullptr;  // ncurses' SCREEN
  bool utf8_ = false;
  int colours_ = 0;
  Ink inks_[16];
  Glyph glyphs_[256];
  KeyDecoder decoder_;
  Presenter presenter_;
  std::string restore_;  // what gives the terminal back, for the crash handler

  int64_t start_ms_;
  int64_t stopped_ms_ = 0;  // time spent suspended, left out of the clock
  int epoll_fd_ = -1;
  bool tty_gone_ = false;
  int64_t quiet_at_us_ =
      -1;  // when the last look at the terminal found nothing; -1: it found something

  const Screen* screen_shown_ = nullptr;  // the screen last presented, for repaints
  ShowState state_;
  bool pending_ = false;  // a present is owed (held back by the rate limit)
  int64_t last_flush_ms_ = -1000;
  bool first_screen_sent_ = false;
  bool notice_shown_ = false;
  int origin_row_ = 0, origin_col_ = 0;  // where the 80 x 25 screen starts, centred
  int cursor_on_ = -1;                   // what the terminal's cursor is set to; -1 unknown

  bool picture_open_ = false;
  const Frame* frame_shown_ = nullptr;
  std::unique_ptr<Frame> frame_copy_;  // the picture on show, to skip showing it again
  bool picture_dirty_ = true;
};

}  // namespace platform::terminal
