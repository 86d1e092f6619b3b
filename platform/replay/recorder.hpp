#pragma once
// Records a game as it is played: everything the game learns from outside, placed by the count
// of its calls, in a fixed room the owner gives it, so recording allocates nothing. Writing the
// recording out is async-signal-safe, so a crash can still save it.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <span>

#include "platform/replay/lines.hpp"
#include "platform/replay/tape.hpp"

namespace platform::replay {

class Recorder : public Tape {
 public:
  // One line of the recording, or part of one.
  struct Event {
    uint32_t gap;  // calls since the event before (kClock: between each two readings of the run)
    int32_t tick;  // kClock: the last reading of the run; otherwise the tick it came at
    Kind kind;
    uint8_t n;     // kKey: bytes in `v.b`; kWrite, kPicture: yes or no; kExit, kQuit: the status
    uint8_t more;  // kKey: the next event goes on with the same line's bytes
    uint8_t sig;   // kQuit, kCrash: the signal
    union {
      uint32_t count;  // kClock: readings in the run
      uint8_t b[4];    // kKey
      uint32_t sum;    // kRound, kOver, kExit, kQuit
      uint32_t at;     // kTime, kRead, kWrite: where its data starts in the store
    } v;
  };

  // `events` and `store` (for the data of calendar seconds and files) are the room; when
  // either is used up the recording ends with a kFull line and the game goes on unrecorded.
  Recorder(std::span<Event> events, std::span<uint8_t> store);

  // The program's version for the header; must outlive the recorder.
  void set_program(const char* version) { program_ = version; }
  // The game's points, for the file's name and header: the owner tells them as they change.
  void set_points(int points) { points_.store(points < 0 ? 0 : points, std::memory_order_relaxed); }

  // A recording from the program's start.
  void begin_at_start();
  // A recording of a later game, from the menu: `state` is the header line the program's start
  // needs to set the game up again (the game's settings, the random generator); `keys` holds
  // the keys already waiting.
  void begin_at_menu(const char* state, const KeyQueue& keys);
  // Header lines about the game ("difficulty ...\nfield ...\n"), replaced whole.
  void set_about(const char* lines);
  // The recording holds a game worth keeping (a round began in it).
  void keep() { keep_ = true; }
  bool worth_keeping() const { return keep_; }

  // Checks of the game's course and the ways a recording ends.
  void round(uint32_t game_sum);
  void over(const Screen& screen);
  void quit(int status, int signal, const Screen& screen);
  void crash(int signal);  // async-signal-safe
  bool ended() const;

  // The recording as text; async-signal-safe. False when a write fails.
  bool write(int fd) const;
  // The local date and time it began, as in its file name ("2024-06-10_14-03-22"). The time
  // zone is read only once the program first waits, after its first screen: a recording saved
  // by a crash before then is named as of "0000-00-00_00-00-00".
  const char* began() const { return began_; }
  int points() const { return points_.load(std::memory_order_relaxed); }

  // Tape
  void call() override { ++calls_; }
  void poll(Backend& backend, KeyQueue& keys) override;
  void wait(Backend& backend, KeyQueue& keys, int64_t until_ms) override;
  void sleep(Backend& backend, KeyQueue& keys, int ms) override;
  void wait_still(Backend& backend, KeyQueue& keys, int32_t still_until, int64_t until_ms) override;
  int32_t clock(int32_t reading) override;
  int64_t time(int64_t reading) override;
  bool picture(bool opened) override;
  void exit(int status, const Screen& screen) override;

  // A score file read: `n` bytes of `data`, or Files::kNoFile or kUnreadable.
  void read(const char* path, const uint8_t* data, int n);
  // A score file updated (or not): the length of the content the game made (-1: none, the file
  // left as it was) and its checksum.
  void wrote(const char* path, int made, uint32_t made_sum, bool ok);

 private:
  void begin(bool from_menu);
  // The next event, or null when the room is used up (the kFull line is then in place).
  Event* add(Kind kind, int32_t tick);
  // Room in the store for `n` bytes, or null; on null the recording has ended full.
  uint8_t* keep_bytes(uint32_t n, uint32_t& at);
  void fill_up();  // ends the recording with its kFull line
  void took(Backend& backend, KeyQueue& keys, int size_before, bool ended_before);
  void name_of(const char* path, uint32_t& at);
  void stamp();
  void date();  // `began_` from `began_at_`, once

  std::span<Event> events_;
  std::span<uint8_t> store_;
  std::atomic<int> used_{0};  // events written in full; what a crash handler reads
  uint32_t stored_ = 0;
  uint64_t calls_ = 0;
  uint64_t last_call_ = 0;  // the call of the last event (of a run: its last reading)
  int32_t last_clock_ = 0;
  int32_t start_clock_ = 0;
  int32_t last_tick_ = 0;  // of the last event
  int64_t last_time_ = 0;
  int64_t seed_ = 0;
  bool seeded_ = false;
  bool from_menu_ = false;
  bool keep_ = false;
  const char* program_ = "unknown";
  std::atomic<int> points_{0};  // read by a crash handler
  std::time_t began_at_ = 0;
  bool dated_ = false;
  char began_[32] = "";
  char state_[512] = "";
  char about_[2][512] = {};
  std::atomic<int> about_now_{0};  // which of the two is whole
};

}  // namespace platform::replay
