#include "platform/pc.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/path.hpp"

namespace platform {

namespace {
constexpr int kMaxLine = 127;
}  // namespace

Pc::Pc(Backend& backend, Speaker& speaker, Files& files, const char* program_path)
    : backend_(backend), speaker_(speaker), files_(files) {
  dir_name(program_path, program_dir_, sizeof program_dir_);
}

// In runs: the bytes that land on the cursor's row take the short way together, and a byte
// that moves the cursor goes alone.
void Pc::write_rest(const char* s, int n, bool keep_attr, bool crlf) {
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  const bool told = backend_.record_writes;
  while (n > 0) {
    const int col = screen_.cursor_x(), row = screen_.cursor_y();
    int k = screen_.put_run(p, n, keep_attr);
    if (k == 0) {
      k = 1;
      if (screen_.put(*p, keep_attr, crlf)) backend_.bell();
    }
    if (told) backend_.wrote(col, row, p, k);
    p += k;
    n -= k;
  }
}

void Pc::putch_rows_one_by_one(int col, int row, const char* rows, int width, int height) {
  for (int k = 0; k < height; ++k) {
    screen_.gotoxy(col, row + k);
    write(rows + k * width, width, false, false);
  }
}

int Pc::puttext(int left, int top, int right, int bottom, const void* source) {
  const auto* cells = static_cast<const uint8_t*>(source);
  if (!screen_.puttext(left, top, right, bottom, cells)) return 0;
  if (backend_.record_writes) {
    const int width = right - left + 1;
    uint8_t row[kCols];
    for (int r = top; r <= bottom; ++r, cells += 2 * width) {
      for (int k = 0; k < width; ++k) row[k] = cells[2 * k];
      backend_.wrote(left, r, row, width);
    }
  }
  return 1;
}

namespace {

// Whether every conversion of `fmt` is one `quick_format` makes: %%, and %d, %c and %s with
// at most a '-' and a width.
bool quick(const char* fmt) {
  for (const char* p = fmt; (p = std::strchr(p, '%')); ++p) {
    if (*++p == '%') continue;
    if (*p == '-') ++p;
    if (*p == '0') return false;  // a flag, not a width
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      if ((width = width * 10 + (*p - '0')) > 255) return false;
    if (*p != 'd' && *p != 'c' && *p != 's') return false;
  }
  return true;
}

// Formats what `quick` allows as vsnprintf does, into `buf` of `cap` bytes, cut there; the
// count of bytes made. A few hundred instructions fewer than vsnprintf for each status line.
int quick_format(char* buf, int cap, const char* fmt, va_list ap) {
  int n = 0;
  const auto put = [&](char c) {
    if (n < cap) buf[n] = c;
    ++n;
  };
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    if (*++p == '%') {
      put('%');
      continue;
    }
    const bool left = *p == '-';
    if (left) ++p;
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + (*p - '0');
    char digits[16];
    const char* text = digits;
    int len = 0;
    if (*p == 'd') {
      const int v = va_arg(ap, int);
      // From the end, in unsigned arithmetic so that the most negative number has its digits.
      unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
      char* d = digits + sizeof digits;
      do *--d = static_cast<char>('0' + u % 10);
      while ((u /= 10) != 0);
      if (v < 0) *--d = '-';
      text = d;
      len = static_cast<int>(digits + sizeof digits - d);
    } else if (*p == 'c') {
      digits[0] = static_cast<char>(static_cast<unsigned char>(va_arg(ap, int)));
      len = 1;
    } else {
      text = va_arg(ap, const char*);
      if (!text) text = "(null)";
      len = static_cast<int>(std::strlen(text));
    }
    if (!left)
      for (int k = len; k < width; ++k) put(' ');
    for (int k = 0; k < len; ++k) put(text[k]);
    if (left)
      for (int k = len; k < width; ++k) put(' ');
  }
  return n;
}

}  // namespace

// Formats into a buffer of the screen's size; a %c of byte 0 is output too, so the length
// counts, not the terminator.
void Pc::vwrite(bool standard_output, const char* fmt, va_list ap) {
  char buf[kFormatted + 1];
  int n = quick(fmt) ? quick_format(buf, kFormatted, fmt, ap) : vsnprintf(buf, sizeof buf, fmt, ap);
  if (n > kFormatted) n = kFormatted;
  if (n > 0) write(buf, n, standard_output, standard_output);
}

void Pc::format(bool standard_output, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(standard_output, fmt, ap);
  va_end(ap);
}

#if !defined(__GNUC__) || defined(__clang__)
void Pc::cprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(false, fmt, ap);
  va_end(ap);
}

void Pc::printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vwrite(true, fmt, ap);
  va_end(ap);
}
#endif

void Pc::present() {
  last_present_ms_ = backend_.now_ms();
  if (graphics_on_)
    backend_.show_picture(*frame_);
  else
    backend_.present(screen_, ShowState{line_input_});
  if (after_first_screen) {
    auto once = std::move(after_first_screen);
    after_first_screen = nullptr;
    once();
  }
}

int Pc::kbhit_waiting() {
  const int still = still_ticks_;
  still_ticks_ = 0;
  counted();
  take_poll();
  if (!keys_.empty()) {
    idle_ = false;
    return 1;
  }
  if (!idle_) {
    idle_ = true;
    present_if_due();
    return 0;
  }
  settle_delays();
  present();
  if (keys_.empty()) {
    const int64_t next = ticks_at(game_ms()) + 1;
    if (clock_tick_ + still > next)
      take_wait_still(clock_tick_ + still);
    else
      take_wait(first_ms_of_tick(next));
  }
  if (keys_.empty()) return 0;
  idle_ = false;
  return 1;
}

int Pc::getch() {
  counted();
  idle_ = false;
  take_poll();
  if (keys_.empty()) settle_delays();
  if (keys_.empty()) present();
  while (keys_.empty()) take_wait(-1);
  return keys_.pop();
}

int Pc::read_line(char* buf, int size) {
  counted();
  idle_ = false;
  line_input_ = true;
  char line[kMaxLine + 1];
  int n = 0;
  for (;;) {
    take_poll();
    if (keys_.empty()) {
      if (keys_.input_ended()) {
        if (n == 0) {
          line_input_ = false;
          return -1;
        }
        break;
      }
      settle_delays();
      present();
      if (keys_.empty()) take_wait(-1);
      continue;
    }
    uint8_t c = keys_.pop();
    if (c == 0) {  // an extended key: drop its scan code too
      if (keys_.empty()) take_wait(-1);
      if (!keys_.empty()) keys_.pop();
      continue;
    }
    if (c == '\r') break;
    if (c == 4 && n == 0) {  // Ctrl-D on an empty line, as a Unix terminal takes it
      line_input_ = false;
      return -1;
    }
    if (c == '\b') {
      if (n == 0) continue;
      --n;
      int col = screen_.cursor_x(), row = screen_.cursor_y();
      if (col > 1) {
        --col;
      } else if (row > 1) {
        col = kCols;
        --row;
      }
      screen_.gotoxy(col, row);
      screen_.put(' ', true, false);
      screen_.gotoxy(col, row);
      continue;
    }
    if (c < 0x20 || c == 0x7F || n == kMaxLine) continue;
    line[n++] = static_cast<char>(c);
    screen_.put(c, true, false);
  }
  write("\r\n", 2, true, true);
  line_input_ = false;
  int stored = n < size - 1 ? n : size - 1;
  if (stored < 0) stored = 0;
  for (int k = 0; k < stored; ++k) buf[k] = line[k];
  if (size > 0) buf[stored] = 0;
  return stored;
}

void Pc::delay_waiting(int ms) {
  counted();
  idle_ = false;
  if (ms > 0 && gather_delays) {
    // One reading of the clock while the delays only add up: an animation makes a thousand
    // of these a second.
    const int64_t now = backend_.now_ms();
    promised_ms_ = (promised_ms_ > now ? promised_ms_ : now) + ms;
    if (promised_ms_ - now < kPresentEveryMs) {
      if (now - last_present_ms_ >= kPresentEveryMs) present();
      return;
    }
    settle_delays();
  } else if (ms > 0) {
    take_sleep(ms);
  }
  present_if_due();
}

int64_t Pc::game_ms() {
  const int64_t now = backend_.now_ms();
  return promised_ms_ > now ? promised_ms_ : now;
}

void Pc::settle_delays() {
  const int64_t left = promised_ms_ - backend_.now_ms();
  if (left > 0) take_sleep(static_cast<int>(left));
}

int32_t Pc::clock_counted() {
  counted();
  clock_tick_ = ticks_at(game_ms());
  const auto reading = static_cast<int32_t>(clock_tick_);
  return tape_ ? tape_->clock(reading) : reading;
}

int64_t Pc::time() {
  counted();
  const int64_t reading = backend_.calendar_seconds();
  return tape_ ? tape_->time(reading) : reading;
}

int Pc::rand() {
  next_ = next_ * 1103515245u + 12345u;
  return static_cast<int>((next_ / 65536u) % 32768u);
}

void Pc::sound(int hz) {
  if (hz < 19) return;
  speaker_.tone(hz);
}

void Pc::exit(int status) {
  counted();
  if (tape_) tape_->exit(status, screen_);
  speaker_.off();
  present();
  throw Exit{status};
}

}  // namespace platform
