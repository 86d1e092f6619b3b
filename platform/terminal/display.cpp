#include "platform/terminal/display.hpp"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

// ncurses defines macros (`erase`, `refresh`, `move`): it comes after every other header.
#include <curses.h>

#include "platform/cp437.hpp"
#include "platform/io.hpp"
#include "platform/keys.hpp"
#include "platform/terminal/signals.hpp"
#include "platform/terminal/terminfo.hpp"

namespace platform::terminal {

namespace {

constexpr int64_t kFlushEveryMs = 16;  // about 60 screens a second at most

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

SCREEN* as_screen(void* s) {
  return static_cast<SCREEN*>(s);
}

bool too_small() {
  return LINES < kRows || COLS < kCols;
}

}  // namespace

Display::Display(std::string pixel_module) : pixel_module_(std::move(pixel_module)) {}

Display::~Display() {
  close();
}

// Brings back the title xterm kept on its stack when the playback named itself.
constexpr char kPopTitle[] = "\x1b[23;2t";

bool Display::open(const termios& shell, std::string& error) {
  SCREEN* s = newterm(nullptr, stdout, stdin);
  // Each cell is placed by moving the cursor there: a terminal that cannot is no use.
  if (s && !cap_string("cup")) {
    endwin();
    delscreen(s);
    s = nullptr;
  }
  if (!s) {
    const char* term = std::getenv("TERM");
    error = std::string("cannot use a terminal of type ") + (term && *term ? term : "(unset)");
    return false;
  }
  screen_ = s;
  set_term(s);
  open_ = true;
  restore_.clear();
  for (const char* cap : {"rmkx", "sgr0", "cnorm", "rmcup"})
    append_unpadded(restore_, cap_string(cap));
  signals::arm_crash_restore(restore_.data(), static_cast<int>(restore_.size()), shell);
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // ncurses would look for typed keys before each update and put the update off while keys
  // come: here the keys are read by the program itself, and an answer is never held back.
  typeahead(-1);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Ctrl-C and Ctrl-Z stay signals; Ctrl-S, Ctrl-Q and Ctrl-V become keys like the others.
  // Output goes out as it is: every byte sent is a cell, a move or a mode of the terminal's
  // own, no newline is left for the terminal to turn into a line end (nonl), and so the kernel
  // need not look through each frame for one.
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~(IXON | IXOFF);
  t.c_lflag &= ~IEXTEN;
  t.c_oflag &= ~OPOST;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();
  curs_set(0);
  cursor_on_ = 0;

  if (too_small()) {
    // A terminal one row short is common: many emulators take xterm's request to resize the
    // window; the others ignore it, and the notice stays for them.
    asked_rows_ = LINES;
    asked_cols_ = COLS;
    ask_size(LINES > kRows ? LINES : kRows, COLS > kCols ? COLS : kCols);
  }
  setup_colours();
  painter_.load_terminfo();
  painter_.forget();
  keypad_due_ = true;
  ncurses_due_ = true;
  for (int b = 0; b < 256; ++b)
    glyphs_[b] =
        glyph_for(static_cast<uint8_t>(b), utf8_, wcwidth(static_cast<wchar_t>(kCp437[b])));
  prepare_cells();
  picture_ = std::make_unique<Picture>(inks_, utf8_ && wcwidth(L'\u2580') == 1, pixel_module_);
  return true;
}

void Display::close() {
  if (!open_) return;
  close_picture();  // a signal may end the program while the picture shows: no image stays behind
  if (pending_) flush();
  hand_back();
  // Without an alternate screen the game would stay on the shell's screen.
  if (!cap_string("smcup")) {
    painter_.wipe();
    painter_.send(STDOUT_FILENO);
    clearok(curscr, TRUE);
  }
  endwin();
  if (title_pushed_) write_all(STDOUT_FILENO, kPopTitle, sizeof kPopTitle - 1);
  title_pushed_ = false;
  // A terminal that grew at the program's request goes back to the size it had.
  winsize ws;
  if (asked_rows_ && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 &&
      (ws.ws_row != asked_rows_ || ws.ws_col != asked_cols_))
    ask_size(asked_rows_, asked_cols_);
  picture_.reset();
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  open_ = false;
}

void Display::suspend() {
  hand_back();
  endwin();
  keypad_due_ = true;
  // Only ncurses' refresh takes the terminal over again (the alternate screen): the first draw
  // after the return is its.
  ncurses_resumed_ = true;
  ncurses_left_ = true;
}

void Display::resume() {
  reset_prog_mode();
  cursor_on_ = -1;
  resize();
}

void Display::hand_back() {
  if (painter_.drew()) clearok(curscr, TRUE);  // what ncurses believes is on show is stale
  int y, x;
  getyx(curscr, y, x);
  const int shown = painter_.leave(y, x);
  painter_.send(STDOUT_FILENO);
  if (shown >= 0) {
    // ncurses takes the cursor as it left it: tell it how the painter left it.
    cursor_on_ = -1;
    set_cursor(shown == 1);
  }
}

// Until it has once been left and resumed, ncurses sends each cursor move in a system call of
// its own: the first time it draws, it is left at once, and its refresh resumes it.
void Display::ncurses_draws() {
  hand_back();
  if (ncurses_resumed_) return;
  endwin();
  keypad_due_ = true;
  ncurses_resumed_ = true;
}

void Display::ask_size(int rows, int cols) {
  char ask[32];
  const int n = std::snprintf(ask, sizeof ask, "\x1b[8;%d;%dt", rows, cols);  // resize the window
  (void)!::write(STDOUT_FILENO, ask, static_cast<size_t>(n));
}

// ncurses sets up a table for every colour and pair the description names, in time and memory
// as large as those numbers: a description naming more than any terminal has (the 256-colour
// palette, xterm's 65536 pairs) is taken as one without colours, and start_color is never called.
// A direct-colour terminal (the RGB capability, up to 2^24 colours: eight bits each) is the
// exception: there ncurses keeps no table per colour (though it still takes long over a larger
// number), and its colour numbers are red-green-blue values, except 0-7, the terminal's eight
// ANSI colours, which are the ones played with.
void Display::setup_colours() {
  colours_ = 0;
  const int colors = tigetnum(const_cast<char*>("colors"));
  const int pairs = tigetnum(const_cast<char*>("pairs"));
  const bool direct = colors > 256 && colors <= 0x1000000 && direct_colour();
  const bool sane = colors >= 8 && (colors <= 256 || direct) && pairs > 16 && pairs <= 0x10000;
  if (sane && has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > 16)
    colours_ = direct ? 8 : COLORS;
  for (int c = 0; c < 16; ++c) {
    inks_[c] = ink_for(c, colours_);
    if (colours_)
      init_pair(static_cast<short>(c + 1), static_cast<short>(inks_[c].fg),
                static_cast<short>(inks_[c].bg));
  }
  // Around the 80 x 25 screen the terminal is black too, whatever its theme.
  bkgdset(' ' | (colours_ ? COLOR_PAIR(8) : 0));
  erase();
}

// terminfo's RGB comes as a flag, a number (bits per colour) or a string of them.
bool Display::direct_colour() {
  char* name = const_cast<char*>("RGB");
  if (tigetflag(name) > 0 || tigetnum(name) > 0) return true;
  const char* text = tigetstr(name);
  return text != nullptr && text != reinterpret_cast<char*>(-1) && *text != 0;
}

void Display::set_cursor(bool shown) {
  if (cursor_on_ == (shown ? 1 : 0)) return;
  curs_set(shown ? 1 : 0);
  cursor_on_ = shown ? 1 : 0;
}

void Display::resize() {
  winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  redraw();
}

void Display::redraw() {
  hand_back();
  erase();
  clearok(curscr, TRUE);
  ncurses_due_ = true;
  presenter_.invalidate();
  picture_dirty_ = true;
  notice_shown_ = false;
  draw();
}

void Display::draw() {
  pending_ = false;
  if (too_small()) {
    draw_notice();
    return;
  }
  if (notice_shown_) {
    erase();
    ncurses_due_ = true;
    presenter_.invalidate();
    picture_dirty_ = true;
    notice_shown_ = false;
  }
  if (frame_shown_)
    draw_picture();
  else if (screen_shown_)
    draw_text();
}

void Display::draw_notice() {
  if (notice_shown_) return;
  char size[64];
  const char* times = utf8_ ? "\u00d7" : "x";
  std::snprintf(size, sizeof size, "nodig %d %s %d, nu %d %s %d", kCols, times, kRows, COLS, times,
                LINES);
  const char* lines[] = {"Het venster is te klein", size, "Esc: stoppen"};
  ncurses_draws();
  erase();
  int top = (LINES - 3) / 2;
  if (top < 0) top = 0;
  for (int k = 0; k < 3; ++k) {
    int len = static_cast<int>(std::strlen(lines[k]));
    int width = utf8_ && k == 1 ? len - 2 : len;  // each two-byte times sign is one column
    int x = COLS > width ? (COLS - width) / 2 : 0;
    mvaddnstr(top + k, x, lines[k], -1);
  }
  set_cursor(false);
  refresh();
  notice_shown_ = true;
}

void Display::draw_text() {
  origin_row_ = (LINES - kRows) / 2;
  origin_col_ = (COLS - kCols) / 2;
  if (ncurses_due_) {
    // The terminal cleared to black, around the screen too: by the painter where the terminal
    // clears in the colour set, else by ncurses, after which the painter knows nothing of what
    // the terminal has.
    painter_.set_size(LINES, COLS);
    if (ncurses_left_ || !painter_.clear(Look{-1, colours_ ? inks_[0].bg : -1})) {
      ncurses_draws();
      refresh();
      painter_.forget();
      ncurses_left_ = false;
    }
    ncurses_due_ = false;
  }
  // The keys then send the sequences the terminal's description names. The painter sends the
  // mode, with the next screen after each time ncurses left the terminal (which takes it
  // back): ncurses' own keypad() would also build a table of every key, before the first
  // screen, for a getch the program never calls.
  if (keypad_due_) painter_.mode(cap_string("smkx"));
  keypad_due_ = false;
  if (presenter_.update(*screen_shown_, state_, *this)) painter_.send(STDOUT_FILENO);
}

void Display::draw_picture() {
  if (!frame_copy_) frame_copy_ = std::make_unique<Frame>();
  if (!picture_dirty_ &&
      std::memcmp(frame_copy_->px, frame_shown_->px, sizeof frame_copy_->px) == 0)
    return;
  *frame_copy_ = *frame_shown_;
  picture_dirty_ = false;
  ncurses_draws();
  set_cursor(false);
  picture_->show(*frame_shown_, LINES, COLS);
}

void Display::present(const Screen& screen, const ShowState& state) {
  screen_shown_ = &screen;
  state_ = state;
  if (due_in_ms() > 0) {
    pending_ = true;
    return;
  }
  flush();
}

int Display::due_in_ms() const {
  const int64_t left = last_flush_ms_ + kFlushEveryMs - monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

void Display::flush() {
  last_flush_ms_ = monotonic_ms();
  if (frame_shown_) {
    pending_ = false;
    return;  // the text screen waits under the picture
  }
  draw();
}

void Display::prepare_cells() {
  auto text = [&](const Glyph& g) {
    Text t{{}, 1, false};
    if (g.acs) {
      const chtype v = NCURSES_ACS(g.acs);
      t.acs = (v & A_ALTCHARSET) != 0;
      t.bytes[0] = static_cast<char>(v & A_CHARTEXT);
    } else if (utf8_) {
      t.len = utf8_encode(g.ch, t.bytes);
    } else {
      t.bytes[0] = g.ch < 0x80 ? static_cast<char>(g.ch) : '?';
    }
    return t;
  };
  for (int b = 0; b < 256; ++b) {
    texts_[b] = text(glyphs_[b]);
    const Ink& ink = inks_[b & 0x0F];
    looks_[b] =
        Look{ink.fg, ink.bg, ink.bold, ink.dim, (b & kBlink) != 0, ink.underline, ink.reverse};
  }
  blank_ = text(Glyph{U' '});
}

// Without colours a black cell would show: it stays blank, as it looked.
const Display::Text& Display::text_of(Cell c) const {
  return !colours_ && (c.attr & 0x0F) == 0 ? blank_ : texts_[c.ch];
}

void Display::cell(int col, int row, Cell c) {
  const int y = origin_row_ + row - 1, x = origin_col_ + col - 1;
  fill_gap(y, x, col, row);
  const Text& t = text_of(c);
  painter_.cell(y, x, looks_[c.attr], t.bytes, t.len, t.acs);
}

// The cells between the cursor and the next changed cell in its row are as the terminal shows
// them: sent again, they take the cursor there in fewer bytes than a move, where they need no
// change of look.
void Display::fill_gap(int y, int x, int col, int row) {
  constexpr int kLongestGap = 8;  // longer than any move
  const int gap = x - painter_.column();
  if (painter_.row() != y || gap <= 0 || gap > kLongestGap || col - gap < 1) return;
  int bytes = 0;
  for (int k = col - gap; k < col; ++k) {
    const Cell g = screen_shown_->at(k, row);
    const Text& t = text_of(g);
    if (!painter_.shows(looks_[g.attr], t.acs)) return;
    bytes += t.len;
  }
  if (bytes >= painter_.move_bytes(y, x)) return;
  for (int k = col - gap; k < col; ++k) {
    const Cell g = screen_shown_->at(k, row);
    const Text& t = text_of(g);
    painter_.cell(y, x - (col - k), looks_[g.attr], t.bytes, t.len, t.acs);
  }
}

void Display::cursor(int col, int row, bool shown) {
  painter_.cursor(origin_row_ + row - 1, origin_col_ + col - 1, shown);
}

// Sent by the painter itself: ncurses' beep may reset the colours on its way, behind the
// painter's back.
void Display::bell() {
  if (!open_) return;
  painter_.bell();
  painter_.send(STDOUT_FILENO);
}

// The title goes through the description's status line (tsl ... fsl) where it has one, else
// through xterm's own title sequence on the xterm family, which also keeps a stack of titles to
// push the old one on. Only printable text goes out, in ASCII where the terminal is not UTF-8.
void Display::title(const char* text) {
  if (!open_) return;
  const char* term = termname();
  const bool xterm = term && std::strncmp(term, "xterm", 5) == 0;
  const char* tsl = cap_string("tsl");
  const char* fsl = cap_string("fsl");
  if (!(tsl && fsl) && !xterm) return;
  std::string out;
  if (xterm) out += "\x1b[22;2t";  // push the old title
  append_unpadded(out, tsl && fsl ? tiparm(tsl, 0) : "\x1b]2;");
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  for (size_t left = std::strlen(text); left > 0;) {
    char32_t c = 0;
    const int n = utf8_next(p, left, c);
    const size_t took = n > 0 ? static_cast<size_t>(n) : 1;
    if (n > 0 && c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)) {
      if (c < 0x80 || utf8_)
        out.append(reinterpret_cast<const char*>(p), took);
      else
        out += c == 0xD7 ? 'x' : '-';
    }
    p += took;
    left -= took;
  }
  append_unpadded(out, tsl && fsl ? fsl : "\a");
  write_all(STDOUT_FILENO, out.data(), out.size());
  if (xterm && !title_pushed_) {
    restore_ += kPopTitle;
    title_pushed_ = true;
  }
}

void Display::show_picture(const Frame& frame) {
  frame_shown_ = &frame;
  pending_ = false;
  draw();
}

void Display::close_picture() {
  if (!frame_shown_) return;
  picture_->close();
  frame_shown_ = nullptr;
  // The picture covered the terminal: the text screen is drawn again whole.
  erase();
  clearok(curscr, TRUE);
  ncurses_due_ = true;
  presenter_.invalidate();
  picture_dirty_ = true;
}

}  // namespace platform::terminal
