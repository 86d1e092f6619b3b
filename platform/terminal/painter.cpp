#include "platform/terminal/painter.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// A capability's sequence for the given parameters, without its padding; empty where the
// terminal has none.
std::string formatted(const char* cap, int p1, int p2 = 0) {
  std::string s;
  if (cap) append_unpadded(s, tiparm(cap, p1, p2));
  return s;
}

std::string unpadded(const char* cap) {
  std::string s;
  append_unpadded(s, cap);
  return s;
}

// Writes `n` in decimal at `to`; returns the end.
char* put_number(char* to, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) *to++ = digits[--len];
  return to;
}

void append_number(std::string& out, int n) {
  char digits[12];
  out.append(digits, static_cast<size_t>(put_number(digits, n) - digits));
}

int number_width(int n) {
  int w = 1;
  for (; n >= 10; n /= 10) ++w;
  return w;
}

// Whether `cap` is ANSI's sequence "ESC [" then the numbers (one-based where `one_based`),
// separated by ';', then `final`: then the painter formats it itself.
bool ansi_form(const char* cap, int params, bool one_based, char final) {
  if (!cap) return false;
  const int samples[][2] = {{0, 0}, {9, 99}, {123, 4}, {1, 79}};
  for (const auto& v : samples) {
    std::string want = "\x1b[";
    append_number(want, v[0] + one_based);
    if (params == 2) {
      want += ';';
      append_number(want, v[1] + one_based);
    }
    want += final;
    if (formatted(cap, v[0], v[1]) != want) return false;
  }
  return true;
}

// Whether `s` is one select-graphic-rendition sequence: "ESC [", numbers and ';', then 'm'.
bool sgr_only(const char* s, size_t n) {
  if (n < 3 || s[0] != '\x1b' || s[1] != '[' || s[n - 1] != 'm') return false;
  for (size_t k = 2; k + 1 < n; ++k)
    if ((s[k] < '0' || s[k] > '9') && s[k] != ';') return false;
  return true;
}

}  // namespace

Painter::Painter() {
  out_.reserve(kReserve);
}

void Painter::load_terminfo() {
  caps_.cup = cap_string("cup");
  caps_.hpa = cap_string("hpa");
  caps_.cuf = cap_string("cuf");
  caps_.cuf1 = cap_string("cuf1");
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
  prepare();
}

void Painter::prepare() {
  for (int c = 0; c < kCachedColours; ++c) fg_[c].known = bg_[c].known = false;
  sgr0_ = unpadded(caps_.sgr0);
  sgr0_leaves_acs_ =
      caps_.rmacs && *caps_.rmacs && sgr0_.find(unpadded(caps_.rmacs)) != std::string::npos;
  bold_ = unpadded(caps_.bold);
  dim_ = unpadded(caps_.dim);
  blink_ = unpadded(caps_.blink);
  smul_ = unpadded(caps_.smul);
  rev_ = unpadded(caps_.rev);
  cuf1_ = unpadded(caps_.cuf1);
  ansi_cup_ = ansi_form(caps_.cup, 2, true, 'H');
  // The moves within a row are only weighed against an ANSI cup, whose length is known.
  ansi_hpa_ = ansi_cup_ && ansi_form(caps_.hpa, 1, true, 'G');
  ansi_cuf_ = ansi_cup_ && ansi_form(caps_.cuf, 1, false, 'C');
  if (!ansi_cup_) cuf1_.clear();
}

// A sequence that only sets the rendition joins the one the bytes end with: "ESC [1m" after
// "ESC [34m" becomes "ESC [34;1m", one sequence for a whole change of look.
void Painter::put(const char* seq, size_t n) {
  if (n == 0) return;
  if (sgr_from_ >= 0 && sgr_only(seq, n)) {
    out_.pop_back();                                                     // the 'm'
    if (out_.size() == static_cast<size_t>(sgr_from_) + 2) out_ += '0';  // "ESC [m" resets: 0
    out_ += ';';
    if (n == 3)
      out_ += "0m";
    else
      out_.append(seq + 2, n - 2);
    return;
  }
  const size_t from = out_.size();
  out_.append(seq, n);
  const size_t esc = out_.rfind("\x1b[");
  const bool sgr =
      esc != std::string::npos && esc >= from && sgr_only(out_.data() + esc, out_.size() - esc);
  sgr_from_ = sgr ? static_cast<long>(esc) : -1;
}

void Painter::put(const char* cap) {
  if (!cap) return;
  if (std::strstr(cap, "$<")) {
    const std::string plain = unpadded(cap);
    put(plain.data(), plain.size());
  } else {
    put(cap, std::strlen(cap));
  }
}

// The shortest of the moves the terminal has: a step right, a step of n, a move to the column
// within the row, or the full address.
Painter::Move Painter::plan(int y, int x) const {
  if (y == y_ && x == x_) return {Move::kNone, 0};
  if (!ansi_cup_) {
    std::string s;
    append_unpadded(s, tiparm(caps_.cup, y, x));
    return {Move::kAddress, static_cast<int>(s.size())};
  }
  Move best{Move::kAddress, 4 + number_width(y + 1) + number_width(x + 1)};
  if (y != y_ || x_ < 0) return best;
  auto consider = [&](Move::Kind kind, int bytes) {
    if (bytes < best.bytes) best = {kind, bytes};
  };
  if (ansi_cuf_ && x > x_) consider(Move::kRight, 3 + number_width(x - x_));
  if (ansi_hpa_) consider(Move::kColumn, 3 + number_width(x + 1));
  if (x == x_ + 1 && !cuf1_.empty()) consider(Move::kStep, static_cast<int>(cuf1_.size()));
  return best;
}

int Painter::move_bytes(int y, int x) const {
  return plan(y, x).bytes;
}

void Painter::move(int y, int x) {
  const Move m = plan(y, x);
  if (m.kind == Move::kNone) return;
  if (!ansi_cup_) {
    put(tiparm(caps_.cup, y, x));
  } else {
    char seq[32] = "\x1b[";
    char* end = seq + 2;
    switch (m.kind) {
      case Move::kStep:
        end = std::copy(cuf1_.begin(), cuf1_.end(), seq);
        break;
      case Move::kRight:
        end = put_number(end, x - x_);
        *end++ = 'C';
        break;
      case Move::kColumn:
        end = put_number(end, x + 1);
        *end++ = 'G';
        break;
      default:
        end = put_number(end, y + 1);
        *end++ = ';';
        end = put_number(end, x + 1);
        *end++ = 'H';
        break;
    }
    out_.append(seq, static_cast<size_t>(end - seq));
    sgr_from_ = -1;
  }
  y_ = y;
  x_ = x;
}

bool Painter::shows(const Look& look, bool acs) const {
  return known_ && look == look_ && acs_ == (acs && caps_.smacs);
}

void Painter::set_acs(bool on) {
  if (on == acs_) return;
  put(on ? caps_.smacs : caps_.rmacs);
  acs_ = on;
}

// sgr0 resets every attribute and the colours with them; the alternate character set is left
// by its own sequence first where sgr0 does not leave it too.
void Painter::reset() {
  if (sgr0_leaves_acs_)
    acs_ = false;
  else
    set_acs(false);
  put(sgr0_);
}

// Turning an attribute off takes the reset.
void Painter::set_look(const Look& look) {
  if (known_ && look == look_) return;
  if (!known_ || (look_.bold && !look.bold) || (look_.dim && !look.dim) ||
      (look_.blink && !look.blink) || (look_.underline && !look.underline) ||
      (look_.reverse && !look.reverse)) {
    reset();
    look_ = Look{};
    known_ = true;
  }
  if (look.bold && !look_.bold) put(bold_);
  if (look.dim && !look_.dim) put(dim_);
  if (look.blink && !look_.blink) put(blink_);
  if (look.underline && !look_.underline) put(smul_);
  if (look.reverse && !look_.reverse) put(rev_);
  if (look.fg >= 0 && look.fg != look_.fg) set_colour(caps_.setaf, caps_.setf, look.fg, fg_);
  if (look.bg >= 0 && look.bg != look_.bg) set_colour(caps_.setab, caps_.setb, look.bg, bg_);
  look_ = look;
}

void Painter::set_colour(const char* ansi, const char* old, int colour, Colour* cached) {
  if (colour < kCachedColours) {
    Colour& c = cached[colour];
    if (!c.known) {
      const std::string seq = ansi ? formatted(ansi, colour) : formatted(old, old_colour(colour));
      c.len = seq.size() <= sizeof c.seq ? static_cast<uint8_t>(seq.size()) : 0;
      std::memcpy(c.seq, seq.data(), c.len);
      c.known = true;
    }
    if (c.len > 0) {
      put(c.seq, c.len);
      return;
    }
  }
  if (ansi)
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
  sgr_from_ = -1;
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
  reset();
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
  if (known_) reset();
  if (y_ >= 0 || known_) move(y, x);
  forget();
  return shown;
}

void Painter::send(int fd) {
  // A terminal that has gone takes nothing more: the input side notices and ends the program.
  write_all(fd, out_.data(), out_.size());
  out_.clear();
  sgr_from_ = -1;
}

}  // namespace platform::terminal
