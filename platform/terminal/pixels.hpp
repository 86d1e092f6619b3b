#pragma once
// The graphics screen as real pixels, for terminals that take sixel or kitty graphics, encoded by
// libchafa.

#include <string>

#include "platform/machine.hpp"

namespace platform::terminal {

enum class PixelMode { kNone, kSixel, kKitty };

// What the terminal described by `envp` (an environment, NULL-terminated; the process's own when
// null) can show, as libchafa reads it from the environment. Kitty graphics are preferred: they
// can be deleted again without clearing the screen.
PixelMode detect_pixel_mode(char** envp = nullptr);

struct PixelPicture {
  std::string bytes;       // the image's escape sequences, to be written at its top-left cell
  int cols = 0, rows = 0;  // the text cells the image covers
};

// Encodes `frame` in `mode` for the terminal described by `envp` (as above), as large as fits in
// `cols` x `rows` cells of `cell_w` x `cell_h` pixels while keeping the frame's 4 : 3 shape. The
// frame is scaled by whole pixels, without smoothing, so every square keeps sharp edges.
PixelPicture encode_pixels(const Frame& frame, PixelMode mode, int cols, int rows, int cell_w,
                           int cell_h, char** envp = nullptr);

// The bytes that take a kitty image off the screen again.
inline constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,d=A\x1b\\";

}  // namespace platform::terminal
