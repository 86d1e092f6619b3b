#pragma once
// The test machine: keys and lines arrive by script at set clock times, the clock moves only
// when the game waits, the speaker and the bell are recorded, files live in memory.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace platform::headless {

// Thrown when the game waits for a key and the script has none left: the test is over.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the script has no more keys") {}
};

struct SpeakerEvent {
  enum Kind { kTone, kOff, kBell } kind;
  int hz;         // for kTone
  int64_t at_ms;  // clock time of the call
  bool operator==(const SpeakerEvent&) const = default;
};

class Machine : public Backend, public Speaker {
 public:
  // Script. Times are milliseconds on the machine's clock; events at the same time keep the
  // order in which they were scripted.
  void key(int64_t at_ms, uint8_t code);
  void extended(int64_t at_ms, uint8_t scan);  // 0, then the scan code
  void type(int64_t at_ms, std::string_view bytes);
  void line(int64_t at_ms, std::string_view text) {  // text and Enter
    type(at_ms, text);
    key(at_ms, '\r');
  }
  void end_input(int64_t at_ms);

  int64_t clock_ms() const { return now_; }
  void set_clock_ms(int64_t ms) { now_ = ms; }
  int64_t calendar = 0;
  // A game that would wait past this time has run out of script too (a title screen left
  // turning, say).
  int64_t clock_limit_ms = 24 * 3600 * 1000LL;

  std::vector<SpeakerEvent> speaker_log;
  // Every byte written to the text screen with its place, in order, while `record_writes` is on.
  struct Write {
    int col, row;
    uint8_t ch;
  };
  std::vector<Write> writes;
  int waits = 0;  // calls of `wait`: the times the program would have slept
  int pictures_shown = 0;
  bool picture_possible = true;
  bool picture_open = false;
  // The last frame shown while a picture was open; a test that fails writes it as a PNG.
  Frame last_picture;

  // Backend
  int64_t now_ms() override { return now_; }
  int64_t calendar_seconds() override { return calendar; }
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen&, const ShowState&) override {}
  void wrote(int col, int row, const uint8_t* bytes, int n) override {
    for (int k = 0; k < n; ++k) writes.push_back({col + k, row, bytes[k]});
  }
  bool open_picture() override;
  void show_picture(const Frame& frame) override;
  void close_picture() override { picture_open = false; }
  void bell() override { speaker_log.push_back({SpeakerEvent::kBell, 0, now_}); }

  // Speaker
  void tone(int hz) override { speaker_log.push_back({SpeakerEvent::kTone, hz, now_}); }
  void off() override { speaker_log.push_back({SpeakerEvent::kOff, 0, now_}); }

 private:
  struct Event {
    int64_t at_ms;
    int code;  // a byte, or -1 for the end of input
  };
  void deliver(KeyQueue& keys);

  std::vector<Event> script_;
  size_t next_event_ = 0;
  int64_t now_ = 0;
};

// The machine of a game that learns everything from elsewhere (a recording played back unseen,
// its tape answering every key, wait and reading): its clock stands still, a picture can
// always open, and nothing is shown or heard.
class Unseen : public Backend, public Speaker {
 public:
  // Backend
  int64_t now_ms() override { return 0; }
  int64_t calendar_seconds() override { return 0; }
  void poll(KeyQueue&) override {}
  void wait(KeyQueue&, int64_t) override {}
  void sleep(KeyQueue&, int) override {}
  void present(const Screen&, const ShowState&) override {}
  bool open_picture() override { return true; }

  // Speaker
  void tone(int) override {}
  void off() override {}
};

// Files in memory, with switches that make reads or writes fail, and a hook that lets a test
// run another game between this one's steps.
class MemFiles : public Files {
 public:
  std::map<std::string, std::vector<uint8_t>> files;
  bool fail_reads = false;    // an existing file cannot be read, as on a failing disk
  bool fail_writes = false;   // no file can be written
  std::string dir = "/game";  // the folder a bare name is taken from
  // Called after every `read` (not the one inside `update`) with the file's whole path.
  std::function<void(const std::string&)> after_read;

  int read(const char* path, uint8_t* buf, int cap) override;
  bool update(const char* path, uint8_t* buf, int cap, Change& change) override;

 private:
  std::string full_path(const char* name) const;
  // The files an `update` holds at this moment: another `update` of one of them fails, as a
  // game's does that finds the list locked for too long.
  std::set<std::string> locked_;
};

}  // namespace platform::headless
