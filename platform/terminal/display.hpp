#pragma once
// The terminal's screen: ncurses on the alternate screen, showing the text screen (only the
// cells that changed, each update in one write of the painter's, at most about sixty times a
// second), the picture, and a notice while the terminal is too small for 80 x 25.

#include <termios.h>

#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/screen.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/painter.hpp"
#include "platform/terminal/palette.hpp"
#include "platform/terminal/picture.hpp"
#include "platform/terminal/presenter.hpp"

namespace platform::terminal {

class Display : private CellSink {
 public:
  // `pixel_module`: the path of the module that encodes pictures as real pixels.
  explicit Display(std::string pixel_module);
  ~Display() override;

  // Starts ncurses on standard input and output, in the modes the game needs. From the moment
  // ncurses has the terminal, a crash or an exit from inside ncurses gives it back in the modes
  // `shell`. False, with the reason in `error`, when this terminal cannot be used.
  bool open(const termios& shell, std::string& error);
  // Sends what is owed and leaves ncurses. Safe to call more than once.
  void close();
  // Before the program stops (Ctrl-Z), and after it continues: everything is drawn again.
  void suspend();
  void resume();
  // The terminal's size may have changed: everything is drawn again.
  void resize();

  // What gives the terminal back: bytes to write, for a crash handler that cannot use ncurses.
  const std::string& restore_bytes() const { return restore_; }

  // Shows `screen` (which must stay valid until the next present), now or, held back by the
  // rate limit, once `due_in_ms` has passed.
  void present(const Screen& screen, const ShowState& state);
  // Whether a present is held back, and in how many milliseconds it falls due (0: now).
  bool pending() const { return pending_; }
  int due_in_ms() const;
  // Sends what is owed now.
  void flush();

  // Whether the terminal is too small and shows the notice instead of the screen.
  bool notice_shown() const { return notice_shown_; }

  void show_picture(const Frame& frame);
  void close_picture();
  void bell();
  // Sets the terminal's title, where it has one, to `text` (UTF-8); the old one comes back when
  // the terminal is given back, where the terminal keeps a stack of titles. The restore bytes
  // change with it: a crash handler armed with them must be armed again.
  void title(const char* text);

 private:
  void cell(int col, int row, Cell c) override;
  void cursor(int col, int row, bool shown) override;
  void fill_gap(int y, int x, int col, int row);

  void setup_colours();
  void prepare_cells();
  static bool direct_colour();
  // Before ncurses draws again: the attributes back to normal and the cursor where ncurses
  // left it, and ncurses told that what it believes the terminal shows is stale.
  void hand_back();
  void ncurses_draws();  // hand_back, and ncurses made ready to draw
  void ask_size(int rows, int cols);
  void set_cursor(bool shown);
  void redraw();  // everything again, whatever is on show
  void draw();    // the one place that decides between the notice, the picture and the text
  void draw_notice();
  void draw_text();
  void draw_picture();

  bool open_ = false;
  void* screen_ = nullptr;  // ncurses' SCREEN
  bool utf8_ = false;
  int colours_ = 0;
  Ink inks_[16];
  Glyph glyphs_[256];
  // What a cell sends, worked out once for every byte and every attribute.
  struct Text {
    char bytes[4];
    int len;
    bool acs;
  };
  Text texts_[256];
  Text blank_;  // a black cell on a terminal without colours
  Look looks_[256];
  const Text& text_of(Cell c) const;
  Presenter presenter_;
  Painter painter_;
  bool ncurses_resumed_ = false;  // left and resumed once, see `ncurses_draws`
  bool ncurses_left_ = false;     // suspended: ncurses must draw first
  bool ncurses_due_ = true;  // ncurses must clear and paint the terminal before the painter draws
  bool keypad_due_ = true;   // the keypad's mode must be set again (ncurses left the terminal)
  std::string pixel_module_;
  std::unique_ptr<Picture> picture_;
  std::string restore_;
  bool title_pushed_ = false;  // the terminal's own title waits on its stack

  const Screen* screen_shown_ = nullptr;  // the screen last presented, for repaints
  ShowState state_;
  bool pending_ = false;  // a present is owed (held back by the rate limit)
  int64_t last_flush_ms_ = -1000;
  bool notice_shown_ = false;
  int origin_row_ = 0, origin_col_ = 0;  // where the 80 x 25 screen starts, centred
  int cursor_on_ = -1;                   // what the terminal's cursor is set to; -1 unknown
  int asked_rows_ = 0, asked_cols_ = 0;  // the size the terminal was asked to grow from

  const Frame* frame_shown_ = nullptr;  // while the picture is open
  std::unique_ptr<Frame> frame_copy_;   // the picture on show, to skip showing it again
  bool picture_dirty_ = true;
};

}  // namespace platform::terminal
