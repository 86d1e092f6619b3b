#pragma once
// A recording as text: a header, then one line for each thing the game learned from outside and
// for each check of its course. docs/replay.md describes the format.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"

namespace platform::replay {

// The format's version, on the first line as "gorvel replay 1".
constexpr int kFormat = 1;

enum class Kind : uint8_t {
  // Things the game learned.
  kClock,    // a clock reading unlike the one before (a run of them, each one tick on)
  kKey,      // bytes that reached the keyboard buffer
  kEof,      // standard input came to its end
  kTime,     // a calendar second unlike the one before
  kRead,     // a score file read
  kWrite,    // a score file written, or not
  kPicture,  // whether a graphics screen opened
  // Checks of the game's course.
  kRound,  // a round is over: a checksum of the field and the state that ended it
  // How the recording ends; one of these is its last line.
  kOver,   // the game is over; the program went on to the next one
  kExit,   // the game ended the program
  kQuit,   // the outside ended it: Ctrl-C, a signal, the terminal gone
  kCrash,  // the program crashed
  kFull,   // the recording's room ran out; the game went on unrecorded
};

// The word for a kind in the text.
const char* word(Kind k);
bool is_end(Kind k);

// One line of the body as read back. Its bytes and file name are kept in the recording's
// `data`, so a line is small and a long recording takes few pages of memory.
struct Line {
  uint64_t call = 0;   // the count of calls it came at (for a run: the first reading's)
  int64_t value = 0;   // kTime: the second; kRead: bytes read, or Files::kNoFile or kUnreadable;
                       // kWrite, kPicture: 1 yes, 0 no; kExit, kQuit: the exit status
  int number = 0;      // in the file, for messages
  uint32_t gap = 0;    // calls since the line before (for a run of readings: between each two)
  int32_t tick = 0;    // the clock tick it came at (for a run: the last reading)
  uint32_t count = 1;  // kClock: readings in the run
  int32_t made = -1;   // kWrite: the length of the content the game made; -1 for none
  uint32_t sum =
      0;  // kWrite: of the bytes; kRound: of the game; kOver, kExit, kQuit: of the screen
  // In the recording's `data`: kKey: the bytes; kRead: the file's content; kRead, kWrite: the
  // file's name, without its directory.
  uint32_t bytes_at = 0, bytes_size = 0, name_at = 0;
  int16_t signal = 0;  // kQuit (0: none), kCrash
  uint8_t name_size = 0;
  Kind kind = Kind::kClock;

  uint64_t last_call() const { return call + uint64_t{gap} * (count - 1); }
};

struct Header {
  int number;  // its line in the file
  std::string key, value;
};

struct Recording {
  std::vector<Header> header;  // in the file's order
  int64_t seed = 0;            // the calendar second the game first read
  int32_t clock = 0;           // the clock reading before the first line
  bool from_menu = false;      // false: from the program's start
  std::vector<Line> lines;
  std::vector<uint8_t> data;  // the lines' bytes and names

  // The value of a header line, or null.
  const Header* find(std::string_view key) const;
  std::span<const uint8_t> bytes(const Line& l) const {
    return {data.data() + l.bytes_at, l.bytes_size};
  }
  std::string_view name(const Line& l) const {
    return {reinterpret_cast<const char*>(data.data()) + l.name_at, l.name_size};
  }
};

// Reads a recording. False for a damaged or foreign text, with one line in `error` that names
// the line at fault.
bool read(std::string_view text, Recording& out, std::string& error);

// Text from a recording (or a path) made safe to show on a terminal or in a log: control
// bytes, bytes that are no UTF-8 and the C1 controls become \xNN, a backslash \\, and the
// text is cut after `max` bytes of the original with "...".
std::string shown(std::string_view text, size_t max = 40);

// Checksums: FNV-1a over bytes, and over a screen's cells, cursor and colour.
uint32_t sum(const void* data, size_t n, uint32_t h = 2166136261u);
uint32_t screen_sum(const Screen& screen);

// The clock ticks and the milliseconds they begin at, as the Pc counts them.
inline int64_t ms_of_tick(int64_t tick) {
  return (tick * 10000 + 181) / 182;
}

}  // namespace platform::replay
