#include "platform/terminal/painter.hpp"

#include <unistd.h>

#include <cerrno>

// ncurses defines macros (`erase`, `refresh`, `move`): it comes after every other header.
#include <curses.h>

#include "platform/io.hpp"
#include "platform/terminal/terminfo.hpp"

namespace platform::terminal {

namespace {

// A full repaint of the 80 x 25 screen in colour and UTF-8 stays well inside this: no update
// makes the buffer grow during play.
constexpr size_t kReserve = 64 * 1024;

// The older colour capabilities number the colours as the PC does: red and blue the other way
// round from ANSI's.
int old_colour(int ansi) {
  return (ansi & ~5) | (ansi & 1) << 2 | (ansi & 4) >> 2;
}

bool flag(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace

Painter::Painter() {
  out_.reserve(kReserve);
}

void Painter::load_terminfo() {
  caps_.cup = cap_string("cup");
  caps_.setaf = cap_string("setaf");
  caps_.setab = cap_string("setab");
  caps_.setf = cap_string("setf");
  caps_.setb = cap_string("setb");
  caps_.sgr0 = cap_string("sgr0");
  caps_.bold = cap_string("bold");
  caps_.dim = cap_string("dim");
  caps_.blink = cap_string("blink");
  caps_.smul = cap_string("smul");
  caps_.rev = cap_string("rev");
  caps_.bel = cap_string("bel");
  caps_.flash = cap_string("flash");
  caps_.smacs = cap_string("smacs");
  caps_.rmacs = cap_string("rmacs");
  caps_.civis = cap_string("civis");
  caps_.cnorm = cap_string("cnorm");
  caps_.smam = cap_string("smam");
  caps_.rmam = cap_string("rmam");
  caps_.clear = cap_string("clear");
  caps_.am = flag("am");
  caps_.bce = flag("bce");
  caps_.xenl = flag("xenl");
  cache_colours();
}

void Painter::cache_colours() {
  auto format = [](std::string& to, const char* ansi, const char* old, int colour) {
    const char* s = ansi ? tiparm(ansi, colour) : old ? tiparm(old, old_colour(colour)) : nullptr;
    to = s ? s : "";
  };
  for (int c = 0; c < kCachedColours; ++c) {
    format(fg_[c], caps_.setaf, caps_.setf, c);
    format(bg_[c], caps_.setab, caps_.setb, c);
  }
}

void Painter::put(const char* cap) {
  append_unpadded(out_, cap);
}

void Painter::move(int y, int x) {
  if (y == y_ && x == x_) return;
  put(tiparm(caps_.cup, y, x));
  y_ = y;
  x_ = x;
}

void Painter::set_acs(bool on) {
  if (on == acs_) return;
  put(on ? caps_.smacs : caps_.rmacs);
  acs_ = on;
}

// Turning an attribute off takes sgr0, which resets them all (and the colours with them); the
// alternate character set is left by its own sequence first, as sgr0 need not reset it.
void Painter::set_look(const Look& look) {
  if (known_ && look == look_) return;
  if (!known_ || (look_.bold && !look.bold) || (look_.dim && !look.dim) ||
      (look_.blink && !look.blink) || (look_.underline && !look.underline) ||
      (look_.reverse && !look.reverse)) {
    set_acs(false);
    put(caps_.sgr0);
    look_ = Look{};
    known_ = true;
  }
  if (look.bold && !look_.bold) put(caps_.bold);
  if (look.dim && !look_.dim) put(caps_.dim);
  if (look.blink && !look_.blink) put(caps_.blink);
  if (look.underline && !look_.underline) put(caps_.smul);
  if (look.reverse && !look_.reverse) put(caps_.rev);
  if (look.fg >= 0 && look.fg != look_.fg) set_colour(caps_.setaf, caps_.setf, look.fg, fg_);
  if (look.bg >= 0 && look.bg != look_.bg) set_colour(caps_.setab, caps_.setb, look.bg, bg_);
  look_ = look;
}

void Painter::set_colour(const char* ansi, const char* old, int colour, const std::string* cached) {
  if (colour < kCachedColours)
    put(cached[colour].c_str());
  else if (ansi)
    put(tiparm(ansi, colour));
  else if (old)
    put(tiparm(old, old_colour(colour)));
}

void Painter::cell(int y, int x, const Look& look, const char* text, int len, bool acs) {
  // Writing the last cell of a terminal that wraps at once would scroll it: the margin is
  // switched off around it where that can be done, else the cell stays as it is.
  const bool corner = y == lines_ - 1 && x == cols_ - 1 && caps_.am && !caps_.xenl;
  if (corner && !(caps_.rmam && caps_.smam)) return;
  move(y, x);
  set_look(look);
  set_acs(acs && caps_.smacs);
  if (corner) put(caps_.rmam);
  out_.append(text, static_cast<size_t>(len));
  if (corner) put(caps_.smam);
  drew_ = true;
  // At the right margin terminals differ in where the cursor then stands.
  if (x + 1 >= cols_)
    y_ = x_ = -1;
  else
    ++x_;
}

void Painter::cursor(int y, int x, bool shown) {
  move(y, x);
  if (shown_ != (shown ? 1 : 0)) put(shown ? caps_.cnorm : caps_.civis);
  shown_ = shown ? 1 : 0;
}

bool Painter::clear(const Look& look) {
  if (!caps_.clear || (look.bg >= 0 && !caps_.bce)) return false;
  forget();
  set_look(look);
  put(caps_.clear);
  y_ = x_ = 0;  // clearing homes the cursor
  drew_ = true;
  return true;
}

void Painter::bell() {
  put(caps_.bel ? caps_.bel : caps_.flash);
}

void Painter::wipe() {
  if (!caps_.clear) return;
  set_acs(false);
  put(caps_.sgr0);
  put(caps_.clear);
  forget();
  y_ = x_ = 0;
}

void Painter::forget() {
  known_ = false;
  acs_ = false;
  y_ = x_ = -1;
  shown_ = -1;
  drew_ = false;
}

int Painter::leave(int y, int x) {
  const int shown = shown_;
  if (known_) {
    set_acs(false);
    put(caps_.sgr0);
  }
  if (y_ >= 0 || known_) move(y, x);
  forget();
  return shown;
}

void Painter::send(int fd) {
  // A terminal that has gone takes nothing more: the input side notices and ends the program.
  write_all(fd, out_.data(), out_.size());
  out_.clear();
}

}  // namespace platform::terminal
