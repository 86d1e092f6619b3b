#pragma once
// What differs between the machines the game runs on (a terminal, the test machine): each
// implements these interfaces, and `Pc` builds the PC's DOS operations on top of them.

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/screen.hpp"

namespace platform {

// Ends the program: thrown by `Pc::exit` and caught by `main` (or a test), which restores the
// terminal and returns `status`. `signal` is non-zero when a signal ended the program; `main`
// then lets that signal take its course once the terminal is restored.
struct Exit {
  int status;
  int signal = 0;
};

// The keyboard buffer: character codes, and 0 followed by the scan code for an extended key.
// Fixed size; a full buffer drops further keys, as the PC's did, so a machine takes in only as
// many keys as `space` allows and leaves the rest waiting where they came from.
class KeyQueue {
 public:
  bool empty() const { return head_ == tail_; }
  int size() const { return (tail_ - head_) & (kSize - 1); }
  int space() const { return kSize - 1 - size(); }
  void push(uint8_t code) {
    if (size() == kSize - 1) return;
    buf_[tail_] = code;
    tail_ = (tail_ + 1) & (kSize - 1);
  }
  void push_extended(uint8_t scan) {
    if (size() >= kSize - 2) return;
    push(0);
    push(scan);
  }
  // The byte `k` places behind the next one to be read.
  uint8_t peek(int k) const { return buf_[(head_ + k) & (kSize - 1)]; }
  uint8_t pop() {
    uint8_t c = buf_[head_];
    head_ = (head_ + 1) & (kSize - 1);
    return c;
  }
  void clear() { head_ = tail_ = 0; }
  // Standard input has reached its end (the test machine's script says so); line input then
  // returns end of input once the keys before it are read.
  void end_input() { ended_ = true; }
  bool input_ended() const { return ended_; }

 private:
  static constexpr int kSize = 256;
  uint8_t buf_[kSize] = {};
  int head_ = 0, tail_ = 0;
  bool ended_ = false;
};

// A 640 x 480 picture of 16-colour pixels, the graphics screen. Pixels drawn by `Pc::line` are
// also marked, so a presenter that shows the picture smaller can keep one-pixel lines visible.
struct Frame {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  uint8_t px[kHeight][kWidth] = {};
  std::bitset<kWidth * kHeight> line;

  bool on_line(int x, int y) const { return line[static_cast<size_t>(y) * kWidth + x]; }
};

// What a presenter needs to know besides the cells.
struct ShowState {
  bool line_input = false;  // the cursor is always shown while a line is typed
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Milliseconds on a monotonic clock that stands still while the program is suspended.
  virtual int64_t now_ms() = 0;
  // Calendar time in seconds.
  virtual int64_t calendar_seconds() = 0;
  // Moves keys that have arrived into `keys`, without waiting.
  virtual void poll(KeyQueue& keys) = 0;
  // Waits until a key arrives or the clock reaches `until_ms`; a negative `until_ms` waits for
  // a key only. Keys that arrive go into `keys`.
  virtual void wait(KeyQueue& keys, int64_t until_ms) = 0;
  // Waits `ms` milliseconds; keys that arrive meanwhile go into `keys` and do not end the wait.
  virtual void sleep(KeyQueue& keys, int ms) = 0;
  // Shows the text screen.
  virtual void present(const Screen& screen, const ShowState& state) = 0;
  // While this is on, `wrote` is told of every byte written to the text screen: lets the test
  // machine record the order in which the game draws. Off, writing costs no call.
  bool record_writes = false;
  // Bytes written, in order: `n` of them placed from (col, row) on along the row. A byte that
  // moves the cursor (a control byte, or one that wraps the line) comes in a call of its own,
  // with the place the cursor stood on.
  virtual void wrote(int /*col*/, int /*row*/, const uint8_t* /*bytes*/, int /*n*/) {}
  // Shows the graphics screen in place of the text screen; false when there is no way to show
  // a picture, in which case the graphics screen is not opened.
  virtual bool open_picture() { return false; }
  virtual void show_picture(const Frame&) {}
  virtual void close_picture() {}
  // Rings the bell (byte 7 written to the text screen).
  virtual void bell() {}
  // Names what is shown, in UTF-8, where the machine has a title to show it in (a window's, a
  // terminal's); the machine's own title comes back when it is closed.
  virtual void title(const char* /*text*/) {}
  // Gives the screen and keyboard back to the system; safe to call more than once.
  virtual void close() {}
};

// The PC speaker.
class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void tone(int hz) = 0;
  virtual void off() = 0;
};

// Files as the score lists need them, named by their bare names: each machine keeps them in
// the folder it was given. A machine that keeps them on a real disk tells the user which file
// failed and why, in one line on standard error, at the moment it fails.
class Files {
 public:
  virtual ~Files() = default;

  // What `read` gives instead of a length.
  static constexpr int kNoFile = -1;      // there is no such file
  static constexpr int kUnreadable = -2;  // the file is there but cannot be read

  // Reads at most `cap` bytes from the start of the file: their count, or kNoFile, or
  // kUnreadable.
  virtual int read(const char* path, uint8_t* buf, int cap) = 0;

  // Makes a file's new content from what it holds now.
  class Change {
   public:
    // `buf` holds the file's first `n` bytes (`n` is kNoFile when there is no file yet). Puts
    // the new content into `buf` (room for `cap` bytes) and gives its length, or -1 to leave
    // the file as it is.
    virtual int make(uint8_t* buf, int n, int cap) = 0;

   protected:
    ~Change() = default;
  };
  // Reads the file, lets `change` make its new content and replaces it whole, holding off
  // every other `update` of the file, in this program or another, from the read to the end of
  // the write, and no longer. `buf` (of `cap` bytes) is the room for the content. False when
  // the file could not be read (other than not being there yet) or written; it is then left
  // as it was.
  virtual bool update(const char* path, uint8_t* buf, int cap, Change& change) = 0;
};

}  // namespace platform
