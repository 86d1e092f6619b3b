#pragma once
// The bytes that draw the text screen's changed cells, gathered for one write per update.
// ncurses would do the same work, but it ends every update by resetting the attributes (and so
// sends the black background again with the next colour) and, until it has once been left and
// resumed, sends each cursor move in a system call of its own. ncurses still sets the terminal
// up, clears it and draws the notice and the picture; the display hands over between the two.

#include <cstdint>
#include <string>

namespace platform::terminal {

// How a cell is drawn: terminal colour numbers (-1: none, on a terminal without colours) and
// attributes.
struct Look {
  int fg = -1, bg = -1;
  bool bold = false, dim = false, blink = false, underline = false, reverse = false;
  bool operator==(const Look&) const = default;
};

class Painter {
 public:
  // The terminal's capabilities, as terminfo names them; null where it has none.
  struct Caps {
    const char *cup = nullptr, *setaf = nullptr, *setab = nullptr, *sgr0 = nullptr;
    const char *hpa = nullptr, *cuf = nullptr, *cuf1 = nullptr;  // moves within a row
    const char *setf = nullptr, *setb = nullptr;  // older terminals' colours, where no setaf
    const char *bold = nullptr, *dim = nullptr, *blink = nullptr, *smul = nullptr, *rev = nullptr;
    const char *bel = nullptr, *flash = nullptr;
    const char *smacs = nullptr, *rmacs = nullptr, *civis = nullptr, *cnorm = nullptr;
    const char *smam = nullptr, *rmam = nullptr, *clear = nullptr;
    bool am = false, xenl = false;  // wraps at the right margin; defers that wrap
    bool bce = false;               // clears in the background colour set
  };

  Painter();
  // Takes the capabilities of the terminal ncurses has loaded.
  void load_terminfo();
  void set_caps(const Caps& caps) {
    caps_ = caps;
    prepare();
  }
  void set_size(int lines, int cols) {
    lines_ = lines;
    cols_ = cols;
  }

  // Draws `text` (one column: a character's bytes, or with `acs` a byte of the alternate
  // character set) at 0-based (y, x) of the terminal.
  void cell(int y, int x, const Look& look, const char* text, int len, bool acs);
  // Puts the cursor at (y, x), shown or hidden.
  void cursor(int y, int x, bool shown);
  // Clears the whole terminal in `look`'s background (-1: the terminal's own); false, with
  // nothing sent, where the terminal would not clear in a colour (no `bce`) or cannot clear.
  bool clear(const Look& look);
  // Rings the terminal's bell (or flashes it, where it has no bell).
  void bell();
  // Sends `cap` (null: nothing), a capability that changes none of the cells, the look or the
  // cursor, with the next update.
  void mode(const char* cap) { put(cap); }
  // Clears the whole terminal in its own colours, before the program leaves a terminal that
  // has no alternate screen.
  void wipe();
  // The terminal's attributes, place and cursor are no longer known (ncurses has drawn).
  void forget();
  // Puts the attributes back to normal and the cursor at (y, x), where ncurses believes it is,
  // before ncurses draws again. Whether the cursor was last shown; -1 when unknown.
  int leave(int y, int x);
  // Whether anything was drawn since `forget`, so that what ncurses believes the screen holds
  // is stale.
  bool drew() const { return drew_; }

  // Where the cursor stands (-1: unknown), and how many bytes it takes to move it to (y, x).
  int row() const { return y_; }
  int column() const { return x_; }
  int move_bytes(int y, int x) const;
  // Whether a cell drawn now in `look` needs no change of look first.
  bool shows(const Look& look, bool acs) const;

  const std::string& bytes() const { return out_; }
  // Writes what was gathered to `fd` in one call (more only if the terminal takes it in parts),
  // and starts again.
  void send(int fd);

 private:
  void put(const char* cap);
  void put(const char* seq, size_t n);
  void put(const std::string& seq) { put(seq.data(), seq.size()); }
  struct Move {
    enum Kind { kNone, kStep, kRight, kColumn, kAddress } kind;
    int bytes;
  };
  Move plan(int y, int x) const;
  void move(int y, int x);
  void set_look(const Look& look);
  void set_acs(bool on);
  void reset();
  void prepare();

  Caps caps_;
  // The sequences an update uses, formatted once per terminal: tiparm per cell costs more than
  // everything else an update does. The colours each the first time they are set, every colour
  // number a palette of 256 has (the PC's sixteen stand on the cube's and ramp's entries there);
  // the moves, where the terminal has ANSI's forms of them, as the text around their numbers.
  static constexpr int kCachedColours = 256;
  struct Colour {
    char seq[14];
    uint8_t len;
    bool known;  // formatted; a `len` of 0 then: longer than `seq`, formatted at each use
  };
  void set_colour(const char* ansi, const char* old, int colour, Colour* cached);
  Colour fg_[kCachedColours], bg_[kCachedColours];
  std::string sgr0_, bold_, dim_, blink_, smul_, rev_;
  std::string cuf1_;
  bool sgr0_leaves_acs_ = false;  // the reset also selects the plain character set, as xterm's
  bool ansi_cup_ = false, ansi_hpa_ = false, ansi_cuf_ = false;
  std::string out_;
  // Where the select-graphic-rendition sequence that `out_` ends with starts, so that the next
  // one joins it; -1 when `out_` does not end with one.
  long sgr_from_ = -1;
  int lines_ = 0, cols_ = 0;
  bool known_ = false;  // the attributes below are what the terminal has
  Look look_;
  bool acs_ = false;
  int y_ = -1, x_ = -1;  // where the terminal's cursor stands; -1: unknown
  int shown_ = -1;       // whether the cursor is shown; -1: unknown
  bool drew_ = false;
};

}  // namespace platform::terminal
