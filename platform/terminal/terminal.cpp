/*
 * Turns the display, the keyboard input and the signals into the calls a game makes on its
 * machine. `wait` and `sleep` loop over `wait_once`, which takes signals, blocks until the nearest
 * deadline or some input, collects keys and flushes a redraw that is due. The ways out, such as
 * Ctrl-C or a terminal that has gone, are thrown as `Exit` from inside these calls.
 */
#include "platform/terminal/terminal.hpp"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <ctime>
#include <utility>

#include "platform/terminal/signals.hpp"

namespace platform::terminal {

namespace {

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

Terminal::Terminal(std::string pixel_module)
    : display_(std::move(pixel_module)), start_ms_(monotonic_ms()) {}

Terminal::~Terminal() {
  close();
}

bool Terminal::open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  // Handlers first: ncurses then keeps its own off these signals.
  if (tcgetattr(STDIN_FILENO, &shell_) != 0 || !signals::install() ||
      !input_.open(signals::wake_fd())) {
    signals::uninstall();
    error = "cannot take over the terminal";
    return false;
  }
  if (!display_.open(shell_, error)) {
    signals::disarm_crash_restore();
    signals::uninstall();
    return false;
  }
  // Set only once everything is taken over, so `close` after a failed `open` touches nothing.
  open_ = true;
  input_.learn_keys();
  signals::hold_stderr();
  return true;
}

void Terminal::close() {
  if (!open_) return;
  open_ = false;
  signals::disarm_crash_restore();
  display_.close();
  tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed but not read must not spill into the shell
  tcsetattr(STDIN_FILENO, TCSANOW, &shell_);
  signals::uninstall();
  signals::replay_stderr();
}

int64_t Terminal::now_ms() {
  // Started at 1000 and stopped for 5000, a monotonic reading of 9000 gives 3000: timed waits do
  // not run out during a suspension.
  return monotonic_ms() - start_ms_ - stopped_ms_;
}

int64_t Terminal::calendar_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

void Terminal::wait_once(KeyQueue& keys, int64_t until_ms) {
  take_signals();
  int timeout = -1;
  // The nearest deadline wins: 500 ms to `until_ms` and 25 to the Esc make 25. With no deadline,
  // -1 remains: no limit. A cut at INT_MAX only brings the caller's loop round early.
  auto sooner = [&](int64_t ms) {
    if (ms < 0) return;
    const int t = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
    if (timeout < 0 || t < timeout) timeout = t;
  };
  if (until_ms >= 0) {
    const int64_t now = now_ms();
    sooner(until_ms <= now ? 0 : until_ms - now);
  }
  sooner(input_.esc_due_in_ms());
  if (display_.pending()) sooner(display_.due_in_ms());

  const int before = keys.size();
  if (input_.wait(keys, timeout)) signals::drain_wake();
  input_.expire(keys);
  screen_keys(keys, before);
  if (display_.pending() && display_.due_in_ms() == 0) display_.flush();
  take_signals();
}

void Terminal::poll(KeyQueue& keys) {
  // After a recent look the terminal is not waited on again, but signals are still taken and keys
  // that were due still expire.
  if (input_.looked_lately()) {
    take_signals();
    const int before = keys.size();
    input_.expire(keys);
    screen_keys(keys, before);
    return;
  }
  wait_once(keys, 0);
}

void Terminal::wait(KeyQueue& keys, int64_t until_ms) {
  if (display_.pending()) display_.flush();  // never block with an old screen showing
  for (;;) {
    // Keys are checked before a lost terminal, so what was typed before it went is still
    // delivered.
    if (!keys.empty()) return;
    if (until_ms >= 0 && now_ms() >= until_ms) return;
    if (input_.gone()) throw Exit{1};  // nothing more can come: end as Esc would
    wait_once(keys, until_ms);
  }
}

// A terminal that has gone away ends the program from here too: an animation that only sleeps
// between looks at the keyboard would otherwise run on for good, drawing into nothing.
void Terminal::sleep(KeyQueue& keys, int ms) {
  const int64_t end = now_ms() + ms;
  while (now_ms() < end) {
    if (input_.gone()) throw Exit{1};
    wait_once(keys, end);
  }
}

void Terminal::present(const Screen& screen, const ShowState& state) {
  display_.present(screen, state);
}

void Terminal::screen_keys(KeyQueue& keys, int before) {
  if (!display_.notice_shown() || keys.size() == before) return;
  uint8_t kept[256];
  for (int k = 0; k < before; ++k) kept[k] = keys.peek(k);
  for (int k = before; k < keys.size(); ++k) {
    // A pair 0, 27 is skipped whole, while a lone 27 exits.
    if (keys.peek(k) == 0)
      ++k;  // an extended key: its scan code is no Esc
    else if (keys.peek(k) == 27)
      throw Exit{1};
  }
  // The queue is emptied and refilled with its older bytes: `before` 2 and size 5 leave the first
  // 2.
  keys.clear();
  for (int k = 0; k < before; ++k) keys.push(kept[k]);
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
        display_.resize();
        break;
      default:
        // SIGTERM, 15, leaves with 143, the shell's convention for death by a signal.
        throw Exit{128 + sig, sig};
    }
  }
}

void Terminal::title(const char* text) {
  display_.title(text);
  const std::string& restore = display_.restore_bytes();
  signals::arm_crash_restore(restore.data(), static_cast<int>(restore.size()), shell_);
}

void Terminal::suspend() {
  const int64_t from = monotonic_ms();
  signals::forget_continue();
  signals::disarm_crash_restore();
  display_.suspend();
  signals::stop_self();
  stopped_ms_ += monotonic_ms() - from;
  // Armed before `resume` takes the screen again, so that a crash in there still restores the
  // terminal.
  const std::string& restore = display_.restore_bytes();
  signals::arm_crash_restore(restore.data(), static_cast<int>(restore.size()), shell_);
  display_.resume();
}

}  // namespace platform::terminal
