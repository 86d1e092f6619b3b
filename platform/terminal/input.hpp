#pragma once
// The terminal's keys: read from standard input when they come, decoded into the PC's codes,
// with a lone Esc settled once its delay is up; and the wake-ups of the signals' pipe.

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/terminal/keys.hpp"

namespace platform::terminal {

class Input {
 public:
  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Watches standard input and `wake_fd` (readable when a signal came). False when it cannot.
  bool open(int wake_fd);
  // Takes the terminal's own sequences for keys from its description, once ncurses has loaded
  // it.
  void learn_keys();

  // Waits at most `timeout_ms` (-1: no limit) for a key or a wake-up; the keys that came go
  // into `keys`. Returns true when the signals' pipe woke it.
  bool wait(KeyQueue& keys, int timeout_ms);
  // Settles a lone Esc whose delay is up.
  void expire(KeyQueue& keys);
  // In how many milliseconds a lone Esc is to be settled (0: now); -1 when none waits.
  int esc_due_in_ms() const;
  // A look that found nothing this recently stands for a new one (see `input.cpp`).
  bool looked_lately() const;
  // The terminal has gone away: what was typed is all there will be.
  bool gone() const { return gone_; }

 private:
  void read_keys(KeyQueue& keys);
  int readable(const KeyQueue& keys) const;
  void watch_terminal(bool on);

  KeyDecoder decoder_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  bool gone_ = false;
  bool watching_ = true;      // standard input is in the epoll set's interest
  int64_t quiet_at_us_ = -1;  // when the last look found nothing; -1: it found something
};

}  // namespace platform::terminal
