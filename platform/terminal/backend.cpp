#include "platform/terminal/backend.hpp"

#include <langinfo.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// ncurses defines macros (`erase`, `refresh`, `move`): it comes after every other header.
#include <curses.h>

#include "platform/cp437.hpp"
#include "platform/terminal/palette.hpp"
#include "platform/terminal/picture.hpp"
#include "platform/terminal/signals.hpp"

namespace platform::terminal {

namespace {

constexpr int64_t kFlushEveryMs = 16;  // about 60 screens a second at most

// A look at the terminal that found nothing this recently stands for a new one: the idle key
// loop then makes one system call per clock tick, not two. A key that arrives meanwhile is
// read by the wait that follows at once.
constexpr int64_t kLookStaysFreshUs = 500;

int64_t monotonic_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

int64_t monotonic_ms() {
  return monotonic_us() / 1000;
}

// The terminal's own sequences for keys, where its description has them.
struct KeyCap {
  const char* cap;
  Named key;
  Mod mod;
};
constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", Named::kUp, Mod::kNone},     {"kcud1", Named::kDown, Mod::kNone},
    {"kcub1", Named::kLeft, Mod::kNone},   {"kcuf1", Named::kRight, Mod::kNone},
    {"khome", Named::kHome, Mod::kNone},   {"kend", Named::kEnd, Mod::kNone},
    {"kpp", Named::kPgUp, Mod::kNone},     {"knp", Named::kPgDn, Mod::kNone},
    {"kich1", Named::kInsert, Mod::kNone}, {"kdch1", Named::kDelete, Mod::kNone},
    {"kcbt", Named::kBackTab, Mod::kNone}, {"kri", Named::kUp, Mod::kShift},
    {"kind", Named::kDown, Mod::kShift},   {"kLFT", Named::kLeft, Mod::kShift},
    {"kRIT", Named::kRight, Mod::kShift},  {"kHOM", Named::kHome, Mod::kShift},
    {"kEND", Named::kEnd, Mod::kShift},    {"kPRV", Named::kPgUp, Mod::kShift},
    {"kNXT", Named::kPgDn, Mod::kShift},   {"kIC", Named::kInsert, Mod::kShift},
    {"kDC", Named::kDelete, Mod::kShift},
};

const char* cap_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

// A terminfo string as plain bytes, without its padding ("$<5>"), for a raw write.
void append_unpadded(std::string& out, const char* s) {
  if (!s) return;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<')
      if (const char* end = std::strchr(p, '>')) {
        p = end;
        continue;
      }
    out += *p;
  }
}

SCREEN* as_screen(void* s) {
  return static_cast<SCREEN*>(s);
}

}  // namespace

Terminal::Terminal()
    : decoder_(esc_delay_from(std::getenv("ESCDELAY"))), start_ms_(monotonic_ms()) {}

Terminal::~Terminal() {
  close();
  if (epoll_fd_ >= 0) ::close(epoll_fd_);
}

bool Terminal::open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &shell_) != 0 || !signals::install() || !watch()) {
    signals::uninstall();
    error = "cannot take over the terminal";
    return false;
  }
  // Handlers first: ncurses then keeps its own off these signals.
  SCREEN* s = newterm(nullptr, stdout, stdin);
  // Each cell is placed by moving the cursor there: a terminal that cannot is no use.
  if (s && !cap_string("cup")) {
    endwin();
    delscreen(s);
    s = nullptr;
  }
  if (!s) {
    signals::uninstall();
    const char* term = std::getenv("TERM");
    error = std::string("cannot use a terminal of type ") + (term && *term ? term : "(unset)");
    return false;
  }
  screen_ = s;
  set_term(s);
  open_ = true;
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // ncurses would look for typed keys before each update and put the update off while keys
  // come: here the keys are read by the program itself, and an answer is never held back.
  typeahead(-1);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the keys then send the sequences the terminal's description names
  // Ctrl-C and Ctrl-Z stay signals; Ctrl-S, Ctrl-Q and Ctrl-V become keys like the others.
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~(IXON | IXOFF);
  t.c_lflag &= ~IEXTEN;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();
  curs_set(0);
  cursor_on_ = 0;

  setup_colours();
  for (int b = 0; b < 256; ++b)
    glyphs_[b] =
        glyph_for(static_cast<uint8_t>(b), utf8_, wcwidth(static_cast<wchar_t>(kCp437[b])));
  learn_keys();
  build_restore();
  signals::arm_crash_restore(restore_.data(), static_cast<int>(restore_.size()), shell_);
  signals::hold_stderr();
  return true;
}

// One epoll set for the terminal and the signals' pipe, made once: cheaper to wait on, tick
// after tick, than a poll that registers both again each time.
bool Terminal::watch() {
  if (epoll_fd_ >= 0) return true;
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) return false;
  for (int fd : {signals::wake_fd(), static_cast<int>(STDIN_FILENO)}) {
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  }
  return true;
}

void Terminal::close() {
  if (!open_) return;
  close_picture();  // a signal may end the program while the picture shows: no image stays behind
  if (pending_) flush();
  signals::disarm_crash_restore();
  endwin();
  tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed but not read must not spill into the shell
  tcsetattr(STDIN_FILENO, TCSANOW, &shell_);
  delscreen(as_screen(screen_));
  screen_ = nullptr;
  open_ = false;
  signals::uninstall();
  signals::replay_stderr();
}

void Terminal::setup_colours() {
  colours_ = 0;
  if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > 16) colours_ = COLORS;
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

void Terminal::learn_keys() {
  for (const KeyCap& k : kKeyCaps)
    if (const char* s = cap_string(k.cap)) decoder_.learn(s, scan_code(k.key, k.mod));
  for (int f = 0; f < 36; ++f) {  // F1-F12, then with Shift (F13-F24), then with Ctrl
    char name[8];
    std::snprintf(name, sizeof name, "kf%d", f + 1);
    Mod mod = f < 12 ? Mod::kNone : f < 24 ? Mod::kShift : Mod::kCtrl;
    if (const char* s = cap_string(name))
      decoder_.learn(s, scan_code(static_cast<Named>(f % 12), mod));
  }
}

void Terminal::build_restore() {
  restore_.clear();
  for (const char* cap : {"rmkx", "sgr0", "cnorm", "rmcup"})
    append_unpadded(restore_, cap_string(cap));
}

int64_t Terminal::now_ms() {
  return monotonic_ms() - start_ms_ - stopped_ms_;
}

int64_t Terminal::calendar_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

void Terminal::read_keys(KeyQueue& keys) {
  uint8_t buf[512];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    decoder_.feed(buf, static_cast<int>(n), now_ms(), keys);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    tty_gone_ = true;  // hung up: what was typed is all there will be
    keys.end_input();
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
  }
}

void Terminal::wait_once(KeyQueue& keys, int64_t until_ms) {
  take_signals();
  int64_t now = now_ms();
  int64_t limit = until_ms;
  auto sooner = [&](int64_t t) {
    if (t >= 0 && (limit < 0 || t < limit)) limit = t;
  };
  sooner(decoder_.deadline());
  if (pending_) sooner(last_flush_ms_ + kFlushEveryMs);
  int timeout = -1;
  if (limit >= 0)
    timeout = static_cast<int>(limit <= now ? 0 : limit - now > INT_MAX ? INT_MAX : limit - now);

  epoll_event ready[2];
  int r = epoll_wait(epoll_fd_, ready, 2, timeout);
  quiet_at_us_ = r == 0 ? monotonic_us() : -1;
  for (int k = 0; k < r; ++k) {
    if (ready[k].data.fd == STDIN_FILENO)
      read_keys(keys);
    else
      signals::drain_wake();
  }
  now = now_ms();
  decoder_.expire(now, keys);
  if (pending_ && now - last_flush_ms_ >= kFlushEveryMs) flush();
  take_signals();
}

void Terminal::poll(KeyQueue& keys) {
  if (quiet_at_us_ >= 0 && monotonic_us() - quiet_at_us_ < kLookStaysFreshUs) {
    take_signals();
    decoder_.expire(now_ms(), keys);
    return;
  }
  wait_once(keys, 0);
}

void Terminal::wait(KeyQueue& keys, int64_t until_ms) {
  if (pending_) flush();  // never block with an old screen showing
  for (;;) {
    if (!keys.empty()) return;
    if (until_ms >= 0 && now_ms() >= until_ms) return;
    if (tty_gone_) throw Exit{1};  // nothing more can come: end as Esc would
    wait_once(keys, until_ms);
  }
}

void Terminal::sleep(KeyQueue& keys, int ms) {
  int64_t end = now_ms() + ms;
  while (now_ms() < end) {
    if (tty_gone_) throw Exit{1};  // an animation would go on for nobody
    wait_once(keys, end);
  }
}

void Terminal::take_signals() {
  while (int sig = signals::take()) {
    switch (sig) {
      case SIGINT:
        throw Exit{1};  // Ctrl-C leaves as Esc does
      case SIGTSTP:
        suspend();
        break;
      case SIGCONT:
      case SIGWINCH:
        resize();
        break;
      default:
        throw Exit{128 + sig, sig};
    }
  }
}

void Terminal::suspend() {
  int64_t from = monotonic_ms();
  signals::forget_continue();
  signals::disarm_crash_restore();
  endwin();
  signals::stop_self();
  stopped_ms_ += monotonic_ms() - from;
  reset_prog_mode();
  signals::arm_crash_restore(restore_.data(), static_cast<int>(restore_.size()), shell_);
  cursor_on_ = -1;
  resize();
}

void Terminal::resize() {
  winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  repaint();
}

void Terminal::repaint() {
  erase();
  clearok(curscr, TRUE);
  presenter_.invalidate();
  picture_dirty_ = true;
  notice_shown_ = false;
  if (picture_open_ && frame_shown_)
    show_picture(*frame_shown_);
  else
    flush();
}

bool Terminal::too_small() const {
  return LINES < kRows || COLS < kCols;
}

void Terminal::draw_notice() {
  char size[64];
  const char* times = utf8_ ? "\u00d7" : "x";
  std::snprintf(size, sizeof size, "nodig %d %s %d, nu %d %s %d", kCols, times, kRows, COLS, times,
                LINES);
  const char* lines[] = {"Het venster is te klein", size};
  erase();
  int top = (LINES - 2) / 2;
  for (int k = 0; k < 2; ++k) {
    int len = static_cast<int>(std::strlen(lines[k]));
    int width = utf8_ && k == 1 ? len - 2 : len;  // each two-byte times sign is one column
    int x = COLS > width ? (COLS - width) / 2 : 0;
    mvaddnstr(top + k, x, lines[k], -1);
  }
  if (cursor_on_ != 0) {
    curs_set(0);
    cursor_on_ = 0;
  }
  refresh();
  notice_shown_ = true;
}

void Terminal::present(const Screen& screen, const ShowState& state) {
  screen_shown_ = &screen;
  state_ = state;
  if (now_ms() - last_flush_ms_ < kFlushEveryMs) {
    pending_ = true;
    return;
  }
  flush();
}

void Terminal::flush() {
  pending_ = false;
  last_flush_ms_ = now_ms();
  if (!screen_shown_ || picture_open_) return;
  if (too_small()) {
    draw_notice();
    return;
  }
  if (notice_shown_) {
    erase();
    presenter_.invalidate();
    notice_shown_ = false;
  }
  origin_row_ = (LINES - kRows) / 2;
  origin_col_ = (COLS - kCols) / 2;
  if (presenter_.update(*screen_shown_, state_, *this)) refresh();
  if (!first_screen_sent_) {
    first_screen_sent_ = true;
    if (after_first_screen) after_first_screen();
  }
}

void Terminal::cell(int col, int row, Cell c) {
  int y = origin_row_ + row - 1, x = origin_col_ + col - 1;
  const Ink& ink = inks_[c.attr & 0x0F];
  attr_t a = A_NORMAL;
  if (ink.bold) a |= A_BOLD;
  if (ink.dim) a |= A_DIM;
  if (c.attr & kBlink) a |= A_BLINK;
  short pair = static_cast<short>(colours_ ? (c.attr & 0x0F) + 1 : 0);
  // Without colours a black cell would show: it stays blank, as it looked.
  Glyph g = !colours_ && (c.attr & 0x0F) == 0 ? Glyph{U' '} : glyphs_[c.ch];
  if (g.acs) {
    mvaddch(y, x, NCURSES_ACS(g.acs) | a | COLOR_PAIR(pair));
    return;
  }
  wchar_t w[2] = {static_cast<wchar_t>(g.ch), 0};
  cchar_t cc;
  setcchar(&cc, w, a, pair, nullptr);
  mvadd_wch(y, x, &cc);
}

void Terminal::cursor(int col, int row, bool shown) {
  move(origin_row_ + row - 1, origin_col_ + col - 1);
  if (cursor_on_ != (shown ? 1 : 0)) {
    curs_set(shown ? 1 : 0);
    cursor_on_ = shown ? 1 : 0;
  }
}

void Terminal::bell() {
  if (open_) beep();
}

void Terminal::show_picture(const Frame& frame) {
  frame_shown_ = &frame;
  picture_open_ = true;
  pending_ = false;
  if (too_small()) {
    draw_notice();
    return;
  }
  if (notice_shown_) {
    erase();
    refresh();
    notice_shown_ = false;
    picture_dirty_ = true;
  }
  if (!frame_copy_) {
    frame_copy_ = std::make_unique<Frame>();
    picture_dirty_ = true;
  }
  if (!picture_dirty_ && std::memcmp(frame_copy_->px, frame.px, sizeof frame.px) == 0) return;
  std::memcpy(frame_copy_->px, frame.px, sizeof frame.px);
  picture_dirty_ = false;
  if (cursor_on_ != 0) {
    curs_set(0);
    cursor_on_ = 0;
  }
  terminal::show_picture(frame, LINES, COLS);
}

void Terminal::close_picture() {
  if (picture_open_) terminal::close_picture();
  picture_open_ = false;
  frame_shown_ = nullptr;
  // The picture covered the terminal: the text screen is drawn again whole.
  erase();
  clearok(curscr, TRUE);
  presenter_.invalidate();
  picture_dirty_ = true;
}

}  // namespace platform::terminal
