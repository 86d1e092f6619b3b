#pragma once
// Turns the bytes a terminal sends for keys into the PC's key codes: the character code, or 0
// and the scan code for a key without a character, as the PC's keyboard buffer held them.

#include <cstdint>
#include <string_view>

#include "platform/keys.hpp"
#include "platform/machine.hpp"

namespace platform::terminal {

// The modifier of an xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8).
Mod xterm_mod(int param);

class KeyDecoder {
 public:
  // `esc_delay_ms`: how long a lone Esc waits for the rest of a sequence before it counts as
  // the Esc key.
  explicit KeyDecoder(int esc_delay_ms) : esc_delay_ms_(esc_delay_ms) {}

  // A sequence the terminal's description gives for a key; it is matched before the common
  // forms. Only sequences that start with Esc are taken; others are ignored.
  void learn(std::string_view bytes, uint8_t scan);

  // Bytes read from the terminal at `now_ms`; the keys they complete go into `keys`.
  void feed(const uint8_t* bytes, int n, int64_t now_ms, KeyQueue& keys);
  // Settles what still waits once its time is up: a lone Esc becomes the Esc key.
  void expire(int64_t now_ms, KeyQueue& keys);
  // When `expire` has something to settle; -1 when nothing waits.
  int64_t deadline() const { return len_ ? since_ + esc_delay_ms_ : -1; }
  // Bytes held back as the start of a sequence.
  int pending() const { return len_; }

 private:
  void drain(bool timed_out, KeyQueue& keys);
  // Decodes the key at the start of the buffer. Returns the bytes it took, 0 when it needs more.
  int take(bool timed_out, KeyQueue& keys);
  int take_escape(bool timed_out, KeyQueue& keys);
  int take_utf8(bool timed_out, KeyQueue& keys);
  int match_learned(bool timed_out, KeyQueue& keys) const;

  struct Learned {
    uint8_t bytes[15];
    uint8_t len;
    uint8_t scan;
  };
  static constexpr int kMaxLearned = 64;
  Learned learned_[kMaxLearned] = {};
  int n_learned_ = 0;

  static constexpr int kBuf = 64;
  uint8_t buf_[kBuf] = {};
  int len_ = 0;
  int64_t since_ = 0;
  int esc_delay_ms_;
};

// The Esc delay: `ESCDELAY` in milliseconds when it holds a number, else 100.
int esc_delay_from(const char* env);

}  // namespace platform::terminal
