#pragma once
// What stands between the game and the outside world when a game is recorded or played back.
// Everything the game learns from outside passes through the Pc's operations, so the Pc hands
// it to a tape: a recorder notes it as it comes, a player supplies it from a recording.
//
// The game's calls on the PC that can learn something (kbhit, getch, read_line, delay, clock,
// time, initgraph, exit, and the score files' reads and writes) are counted: a recording places
// everything by that count, so it plays back the same on a Pc that paces itself differently.

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace platform {

class Tape {
 public:
  virtual ~Tape() = default;
  // One of the counted calls begins.
  virtual void call() = 0;
  // Keys for the keyboard buffer, as Backend::poll, wait and sleep take them from `backend`.
  virtual void poll(Backend& backend, KeyQueue& keys) = 0;
  virtual void wait(Backend& backend, KeyQueue& keys, int64_t until_ms) = 0;
  virtual void sleep(Backend& backend, KeyQueue& keys, int ms) = 0;
  // As `wait`, in a loop that reads the clock and then polls with `kbhit` at each tick, where
  // the game has said nothing changes before the clock reads `still_until` (its first ms is
  // `until_ms`) unless a key comes. A tape that follows the machine's clock lets the machine
  // sleep so long, and then counts for each tick passed the reading and the poll the loop would
  // have made at it, so what it notes is what a wake at each tick would have given.
  virtual void wait_still(Backend& backend, KeyQueue& keys, int32_t still_until, int64_t until_ms) {
    (void)still_until;
    wait(backend, keys, until_ms);
  }
  // What the game is told: given what the machine says, the clock reading, the calendar second
  // and whether a graphics screen could be opened.
  virtual int32_t clock(int32_t reading) = 0;
  virtual int64_t time(int64_t reading) = 0;
  virtual bool picture(bool opened) = 0;
  // The game ends the program with `status`, `screen` as it stands.
  virtual void exit(int status, const Screen& screen) = 0;

  // The calls begun so far, counted by the Pc. A tape with nothing to do before the call that
  // brings `calls` to `busy_from` lets the Pc pass the calls before it by: the Pc counts them
  // without `call`, skips their `poll`s and adds their `sleep`s to `slept_ms`. At 0, as a
  // recorder keeps it, every call is the tape's.
  uint64_t calls = 0;
  uint64_t busy_from = 0;
  int64_t slept_ms = 0;
  // What `clock` answers the calls passed by, as it would answer them.
  int32_t passed_clock = 0;
};

}  // namespace platform
