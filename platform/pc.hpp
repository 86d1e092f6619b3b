#pragma once
// The PC as the game sees it: the DOS console, keyboard, clock, speaker and graphics
// operations under the names the game uses, built on a machine's `Backend`.

#include <limits.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/machine.hpp"
#include "platform/replay/tape.hpp"
#include "platform/screen.hpp"

namespace platform {

class Pc {
 public:
  // The backend, speaker and files must outlive the Pc. `program_path` is the running
  // program's own path; the Pc keeps only its folder.
  Pc(Backend& backend, Speaker& speaker, Files& files, const char* program_path);

  // Text console. Places are 1-based (column, row).
  void gotoxy(int col, int row) { screen_.gotoxy(col, row); }
  int wherex() const { return screen_.cursor_x(); }
  int wherey() const { return screen_.cursor_y(); }
  void textcolor(int c) { screen_.textcolor(c); }
  [[gnu::always_inline]] void putch(int c) {
    const auto b = static_cast<uint8_t>(c);
    if (backend_.record_writes)
      write(reinterpret_cast<const char*>(&b), 1, false, false);
    else if (screen_.put(b, false, false))
      backend_.bell();
  }
  [[gnu::always_inline]] void cputs(const char* s) {
    write(s, static_cast<int>(std::strlen(s)), false, false);
  }
  // As `gotoxy(col, row + k)` and `putch` of each of the `width` bytes of row k in turn, for
  // each of the `height` rows that follow each other in `rows`: a block of cells in one call.
  [[gnu::always_inline]] void putch_rows(int col, int row, const char* rows, int width,
                                         int height) {
    if (backend_.record_writes ||
        !screen_.put_block(col, row, reinterpret_cast<const uint8_t*>(rows), width, height))
      putch_rows_one_by_one(col, row, rows, width, height);
  }
#if defined(__GNUC__) && !defined(__clang__)
  // A format without arguments is mostly a plain text, written as it is without formatting
  // (GCC tells an inlined variadic call's count of arguments).
  __attribute__((always_inline, format(printf, 2, 3))) void cprintf(const char* fmt, ...) {
    if (__builtin_va_arg_pack_len() == 0)
      text(false, fmt);
    else
      format(false, fmt, __builtin_va_arg_pack());
  }
  // Standard output: the same screen, but each cell keeps the attribute it had.
  __attribute__((always_inline, format(printf, 2, 3))) void printf(const char* fmt, ...) {
    if (__builtin_va_arg_pack_len() == 0)
      text(true, fmt);
    else
      format(true, fmt, __builtin_va_arg_pack());
  }
#else
  __attribute__((format(printf, 2, 3))) void cprintf(const char* fmt, ...);
  // Standard output: the same screen, but each cell keeps the attribute it had.
  __attribute__((format(printf, 2, 3))) void printf(const char* fmt, ...);
#endif
  void clrscr() {
    screen_.clrscr();
  }
  void clreol() {
    screen_.clreol();
  }
  int movetext(int left, int top, int right, int bottom, int nl, int nt) {
    return screen_.movetext(left, top, right, bottom, nl, nt);
  }
  // The rectangle (inclusive) from `source`: for each cell its byte and its attribute, row by
  // row, as the console's memory holds them. The cursor and the colour stay; 0 when the
  // rectangle is not on the screen, and nothing is written.
  int puttext(int left, int top, int right, int bottom, const void* source);

  // Keyboard. `kbhit` consumes nothing. When it finds nothing twice in a row, with no other
  // wait in between, it sleeps until the next clock tick or a key, so a polling loop costs no
  // CPU; a loop that drains keys or paces itself with `delay` is never slowed.
  // With a tape that has nothing to do before this call, and nothing to show it on, a poll
  // that finds no key only counts: the wait for the next tick that a second one makes is for
  // pacing and showing, and the tape gives no key before its call. Until the first screen has
  // been offered, or with delays owed, it waits as it would if shown.
  [[gnu::always_inline]] int kbhit() {
    if (!shown_ && passes_by() && keys_.empty() &&
        (!idle_ || (!gather_delays && !after_first_screen))) {
      ++tape_->calls;
      idle_ = true;
      still_ticks_ = 0;
      return 0;
    }
    return kbhit_waiting();
  }
  int getch();
  // The game's word that, until the clock has moved `ticks()` on from its last reading, nothing
  // it shows or sounds changes unless a key comes: the next `kbhit` that waits sleeps until
  // then, or a key, instead of until the next tick. A countdown that polls for keys then wakes
  // once a second, not at every tick. The next `kbhit` uses it up. Unseen, where no `kbhit`
  // sleeps, `ticks` is not even asked.
  template <class Ticks>
  void still_for(Ticks&& ticks) {
    if (shown_) still_ticks_ = ticks();
  }
  // A loop that polls with `kbhit` and then paces itself with `delay` may, unseen, meet long
  // stretches of turns in which both calls only pass by: no key waits, and the tape has nothing
  // to do. How many whole turns lie ahead so (0 when shown, or with none).
  [[gnu::always_inline]] int64_t turns_passing_by() const {
    if (shown_ || idle_ || gather_delays || !tape_ || !keys_.empty() ||
        tape_->busy_from <= tape_->calls + 1)
      return 0;
    return static_cast<int64_t>((tape_->busy_from - tape_->calls - 1) / 2);
  }
  // Counts `turns` of those turns, each a `kbhit` that finds no key and a `delay(ms)`, as made,
  // at most `turns_passing_by()`.
  void pass_turns(int64_t turns, int ms) {
    tape_->calls += 2 * static_cast<uint64_t>(turns);
    if (ms > 0) tape_->slept_ms += turns * ms;
    idle_ = false;
  }

  // Standard input: one line typed at the keyboard, echoed at the cursor in the cells' own
  // colours, Backspace edits, Enter ends it. At most `size` - 1 bytes are stored (and at most
  // 127 kept), the rest of the line is dropped. Returns the length stored, or -1 at the end of
  // input (Ctrl-D on an empty line).
  int read_line(char* buf, int size);

  // Time and chance.
  [[gnu::always_inline]] void delay(int ms) {
    if (!shown_ && !gather_delays && passes_by()) {
      ++tape_->calls;
      idle_ = false;
      if (ms > 0) tape_->slept_ms += ms;
      return;
    }
    delay_waiting(ms);
  }
  // Ticks since start, 18.2 per second.
  [[gnu::always_inline]] int32_t clock() {
    if (passes_by()) {
      ++tape_->calls;
      return tape_->passed_clock;
    }
    return clock_counted();
  }
  int64_t time();
  void srand(unsigned seed) {
    next_ = seed;
  }
  int rand();
  // The generator's state, which `srand` sets again: a recording of a later game starts there.
  uint32_t rand_state() const {
    return next_;
  }

  // Speaker.
  void sound(int hz);
  void nosound() {
    speaker_.off();
  }

  // Ends the program with `status`: the speaker off, the screen shown as it stands.
  [[noreturn]] void exit(int status);

  // Graphics: a 640 x 480 16-colour screen.
  void detectgraph(int* driver, int* mode);
  void initgraph(int* driver, int* mode, const char* path);
  int graphresult() const {
    return graph_result_;
  }
  void setfillstyle(int pattern, int color);
  void bar(int left, int top, int right, int bottom);
  void setcolor(int color);
  void line(int x1, int y1, int x2, int y2);
  void closegraph();

  // The folder the program was started from, where the PC kept its graphics driver.
  const char* program_dir() const {
    return program_dir_;
  }
  Files& files() {
    return files_;
  }

  // For presenters and tests.
  const Screen& screen() const {
    return screen_;
  }
  const KeyQueue& keys() const {
    return keys_;
  }  // the keys waiting
  // The graphics screen; all black before it first opens.
  const Frame& frame() const;
  bool graphics_on() const {
    return graphics_on_;
  }
  // Sends the screen to the backend now.
  void present();
  // Called once, right after the first screen has been shown.
  std::function<void()> after_first_screen;
  // Short delays add up and are slept off together once they reach the presentation period,
  // or before the program blocks: an animation that paces itself with delay(1) then wakes the
  // machine sixty times a second, not a thousand, and still turns at its written speed. The
  // clock meanwhile reads the time the delays have promised, so it never stands still after a
  // delay nor goes back. Off on the test machine, whose clock each delay moves at once.
  bool gather_delays = false;
  // Puts a tape between the game and the outside world (null: none); it must outlive its use.
  void set_tape(Tape* tape) {
    tape_ = tape;
  }
  // Off: the machine shows nothing and its clock stands still (a recording checked unseen), so
  // the screen is offered to it only where the game waits for a key or ends, not as time passes.
  void set_shown(bool shown) {
    shown_ = shown;
  }

 private:
  // Most text lands on the cursor's row and takes the short way; the rest goes byte by byte.
  void write(const char* s, int n, bool keep_attr, bool crlf) {
    if (!backend_.record_writes) {
      const int k = screen_.put_run(reinterpret_cast<const uint8_t*>(s), n, keep_attr);
      if (k == n) return;
      s += k;
      n -= k;
    }
    write_rest(s, n, keep_attr, crlf);
  }
  void write_rest(const char* s, int n, bool keep_attr, bool crlf);
  void putch_rows_one_by_one(int col, int row, const char* rows, int width, int height);
  void vwrite(bool standard_output, const char* fmt, va_list ap);
  void text(bool standard_output, const char* fmt) {
    if (std::strchr(fmt, '%')) return format(standard_output, fmt);
    const size_t n = std::strlen(fmt);
    write(fmt, n < kFormatted ? static_cast<int>(n) : kFormatted, standard_output, standard_output);
  }
  void format(bool standard_output, const char* fmt, ...);
  // The most a formatted text writes: a screen's worth of a line and more.
  static constexpr int kFormatted = 255;
  void present_if_due() {
    if (shown_ && backend_.now_ms() - last_present_ms_ >= kPresentEveryMs) present();
  }
  int kbhit_waiting();
  int32_t clock_counted();
  void delay_waiting(int ms);
  // The call about to begin is one the tape lets pass by.
  bool passes_by() const {
    return tape_ && tape_->calls + 1 < tape_->busy_from;
  }
  static constexpr int64_t kPresentEveryMs = 16;
  // The machine's clock: 18.2 ticks a second.
  static int64_t ticks_at(int64_t ms) {
    return ms * 182 / 10000;
  }
  static int64_t first_ms_of_tick(int64_t tick) {
    return (tick * 10000 + 181) / 182;
  }
  int64_t game_ms();     // the machine's clock, or the time the delays owed have promised
  void settle_delays();  // sleeps off the delays owed
  void plot(int x, int y, uint8_t c);  // one pixel of a line
  // Keys from the machine, through the tape when there is one.
  bool tape_idle() const {
    return tape_->calls < tape_->busy_from;
  }
  void take_poll() {
    if (!tape_)
      backend_.poll(keys_);
    else if (!tape_idle())
      tape_->poll(backend_, keys_);
  }
  void take_wait(int64_t until_ms) {
    if (tape_)
      tape_->wait(backend_, keys_, until_ms);
    else
      backend_.wait(keys_, until_ms);
  }
  void take_wait_still(int64_t tick) {
    if (tape_)
      tape_->wait_still(backend_, keys_, static_cast<int32_t>(tick), first_ms_of_tick(tick));
    else
      backend_.wait(keys_, first_ms_of_tick(tick));
  }
  void take_sleep(int ms) {
    if (!tape_)
      backend_.sleep(keys_, ms);
    else if (!tape_idle())
      tape_->sleep(backend_, keys_, ms);
    else if (ms > 0)
      tape_->slept_ms += ms;
  }
  bool open_picture();
  void counted() {
    if (tape_ && ++tape_->calls >= tape_->busy_from) tape_->call();
  }

  Backend& backend_;
  Speaker& speaker_;
  Files& files_;
  Tape* tape_ = nullptr;
  char program_dir_[PATH_MAX] = {};
  Screen screen_;
  KeyQueue keys_;
  bool shown_ = true;
  bool idle_ = false;       // the last kbhit found nothing, and nothing waited since
  int still_ticks_ = 0;     // see `still_for`
  int64_t clock_tick_ = 0;  // the machine's tick at the last `clock` reading
  bool line_input_ = false;
  int64_t last_present_ms_ = -1000;
  int64_t promised_ms_ = 0;  // with `gather_delays`: where the delays so far end
  uint32_t next_ = 1;

  // Made when the graphics screen first opens: most runs never open it, and it is a third of a
  // megabyte.
  std::unique_ptr<Frame> frame_;
  bool graphics_on_ = false;
  int graph_result_ = 0;
  int fill_pattern_ = 1;
  int fill_color_ = 15;
  int draw_color_ = 15;
};

}  // namespace platform
