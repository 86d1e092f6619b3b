#pragma once
// Plays a recording back: the game runs again and is told, call for call, what it was told
// when it was played, while the player checks that it goes the same way.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/replay/lines.hpp"
#include "platform/replay/tape.hpp"

namespace platform::replay {

// Thrown through the game when playback ends before the program does: the game is over where
// the recording says (it ran true), the recording ends before the game did, the game went
// another way, or a key stopped it. Not a std::exception: the game's own code catches none of it.
struct Stop {
  enum Why { kOver, kEnd, kDiverged, kKey, kEsc } why;
  std::string what;  // kEnd: how the recording ends; kDiverged: where and how the game left it
};

class Player : public Tape {
 public:
  // `live` is the machine the game is shown on, for its clock and for the keys that stop
  // playback; null plays as fast as it can with nothing shown. `speed` is how many times as
  // fast as it was played; 0 for as fast as it can. `recording` must outlive the player.
  Player(const Recording& recording, Backend* live, double speed);
  // The screen the game draws on, checked where the recording ends, and how to show it: before
  // each pause. Both must outlive the player.
  void show(const Screen& screen, std::function<void()> present) {
    screen_ = &screen;
    present_ = std::move(present);
  }

  // The score files, as they were read and written then. Nothing is written now; what the game
  // writes is kept in `written`, by file name.
  int read(const char* path, uint8_t* buf, int cap);
  bool update(const char* path, uint8_t* buf, int cap, Files::Change& change);
  std::map<std::string, std::vector<uint8_t>> written;

  // The checks of the game's course, at the moments they were recorded at.
  void round_begun();
  void round(uint32_t game_sum);
  [[noreturn]] void over(const Screen& screen);

  // True once the game has ended the program where and as the recording says.
  bool finished() const { return finished_; }
  int rounds() const { return rounds_; }  // rounds ended true
  int rounds_begun() const { return begun_; }
  // Milliseconds of play gone by, as the recording counts them.
  int64_t played_ms() const { return vms_ + slept_ms - vms_start_; }

  // Tape
  void call() override;
  void poll(Backend& backend, KeyQueue& keys) override;
  void wait(Backend& backend, KeyQueue& keys, int64_t until_ms) override;
  void sleep(Backend& backend, KeyQueue& keys, int ms) override;
  int32_t clock(int32_t reading) override;
  int64_t time(int64_t reading) override;
  bool picture(bool opened) override;
  void exit(int status, const Screen& screen) override;

 private:
  const Line* at() const;  // the next line, or null
  void aim();              // sets `due_` for the next line
  void settle_busy();      // sets `busy_from`: the next line's call, or now
  void fold_sleeps();      // adds the sleeps of the calls passed by to the time played
  int32_t at_tick() const;
  bool here(Kind kind) const;  // the next line is of `kind` and belongs to the call in progress
  void next();
  void called();  // the part of `call` with something to do
  // The next line must be of `kind` now; the game went another way if it is not.
  const Line& expect(Kind kind, const char* doing);
  // Gives the keys due by now; true when it gave any. Most calls have none to give.
  bool take_one(KeyQueue& keys) {
    if (late_.empty() && due_ != calls) [[likely]]
      return false;
    return take_due(keys);
  }
  bool take_due(KeyQueue& keys);
  void put(const Line& line, KeyQueue& keys);
  [[noreturn]] void diverged(const Line* line, const std::string& what);
  [[noreturn]] void end_here(const Line& line);
  void pace_tick(int32_t tick);
  void pace();
  void look_at_keys();

  const Recording& recording_;
  Backend* live_;
  double speed_;
  const Screen* screen_ = nullptr;
  std::function<void()> present_;
  size_t line_ = 0;
  uint32_t run_ = 0;  // readings of the current clock line already given
  // The call the next line belongs to (for a run of readings: its next reading's); past every
  // call once the recording is played. Most calls find it ahead and have nothing to do.
  uint64_t due_ = UINT64_MAX;
  int64_t time_;
  std::vector<size_t> late_;  // key lines of calls gone by, not yet taken
  int rounds_ = 0;
  int begun_ = 0;
  bool finished_ = false;
  int64_t vms_, vms_start_;  // the recording's time played back, in milliseconds
  int64_t real_start_ = 0;
  uint32_t since_look_ = 0;
  KeyQueue stop_keys_;
};

}  // namespace platform::replay
