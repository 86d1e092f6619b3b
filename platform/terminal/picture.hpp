#pragma once
// The graphics screen shown in the terminal, over the whole terminal.

#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/terminal/palette.hpp"
#include "platform/terminal/pixels.hpp"

namespace platform::terminal {

// Owned by the display, for one ncurses screen: the colour pairs it makes stay made.
class Picture {
 public:
  // `inks` (16 of them, kept for the picture's life) are the text screen's, so the picture's
  // colours are the board's. `half_blocks`: U+2580 can be drawn one column wide. `module`: the
  // path of the pixel encoder's module, loaded when a picture first needs it.
  Picture(const Ink* inks, bool half_blocks, std::string module);
  ~Picture();

  // Shows `frame` over the terminal of `rows` x `cols` cells. Called with ncurses in program
  // mode, on the alternate screen; may be called again with the same frame after a resize.
  void show(const Frame& frame, int rows, int cols);
  // Takes the picture off the terminal (deleting any real pixels it sent), so the text screen
  // can be drawn again in full.
  void close();

 private:
  enum class Mode { kBlocks, kCells, kSixel, kKitty };

  void choose();
  int pair(int fg, int bg);
  void put_cell(int row, int col, int top, int bottom, bool half);
  void fill_black(int rows, int cols);
  void show_blocks(const Frame& frame, int rows, int cols);
  bool show_pixels(const Frame& frame, int rows, int cols);
  const Ink& ink(int c) const { return inks_[c & 15]; }

  const Ink* inks_;
  bool half_blocks_;
  std::string module_;
  PixelMode pixels_ = PixelMode::kNone;  // what the terminal can show as real pixels
  Mode shown_ = Mode::kBlocks;           // how the picture now on the terminal was drawn
  bool open_ = false;
  int next_pair_ = 0;
  std::unique_ptr<short[]> pair_of_;  // terminal (fg, bg) colours to pair, 0 where none yet
};

}  // namespace platform::terminal
