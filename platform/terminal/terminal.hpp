#pragma once
// The terminal machine: the PC's screen and keyboard in a terminal. It takes the terminal over
// and gives it back (on every way out, Ctrl-Z included), keeps the clock, and puts the display,
// the keys and the signals together into the waits the game makes.

#include <termios.h>

#include <string>

#include "platform/machine.hpp"
#include "platform/terminal/display.hpp"
#include "platform/terminal/input.hpp"

namespace platform::terminal {

class Terminal : public Backend {
 public:
  // `pixel_module`: the path of the module that encodes pictures as real pixels.
  explicit Terminal(std::string pixel_module);
  ~Terminal() override;

  // Takes over the terminal on standard input and output. False, with the reason in `error`
  // and the terminal left as it was, when it cannot.
  bool open(std::string& error);
  // Gives the terminal back as it was, discarding keys typed but not read, and writes out what
  // was held back of standard error. Safe to call more than once.
  void close() override;

  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  bool open_picture() override { return true; }
  void show_picture(const Frame& frame) override { display_.show_picture(frame); }
  void close_picture() override { display_.close_picture(); }
  void bell() override { display_.bell(); }
  void title(const char* text) override;

 private:
  // One look at the terminal and the signals, waiting at most until `until_ms` (-1: no limit).
  void wait_once(KeyQueue& keys, int64_t until_ms);
  void take_signals();
  void suspend();
  // While the notice covers the screen, the keys typed since the queue held `before` are not
  // the game's: Esc among them ends the program, as the notice says, and the others are dropped.
  void screen_keys(KeyQueue& keys, int before);

  bool open_ = false;
  termios shell_ = {};
  Display display_;
  Input input_;
  int64_t start_ms_;
  int64_t stopped_ms_ = 0;  // time spent suspended, left out of the clock
};

}  // namespace platform::terminal
