#pragma once
// The picture in real pixels, from a module beside the program: libchafa and GLib, which encode
// it, cost about a megabyte and a share of the start, and most runs never show one.

#include <string>

#include "platform/terminal/pixels.hpp"

namespace platform::terminal {

// The picture as the module hands it over: its bytes in memory from the C library's malloc,
// which the program frees, so no C++ object or allocation crosses from one runtime to another.
struct PixelBytes {
  char* bytes = nullptr;
  size_t size = 0;
  int cols = 0, rows = 0;
};

// What the terminal can show (as `detect_pixel_mode`); kNone where the module cannot be loaded.
// The module, at `path`, is loaded on the first call, and stays.
PixelMode module_pixel_mode(const std::string& path);
// The picture encoded (as `encode_pixels`); empty where the module cannot be loaded.
PixelPicture module_encode_pixels(const std::string& path, const Frame& frame, PixelMode mode,
                                  int cols, int rows, int cell_w, int cell_h);

}  // namespace platform::terminal
