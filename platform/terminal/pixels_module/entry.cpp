// The picture's pixel encoder as a module beside the program, loaded the first time a picture
// opens (see `pixel_module.hpp`).

#include "platform/terminal/pixels.hpp"

using platform::terminal::PixelMode;
using platform::terminal::PixelPicture;

extern "C" int gorvel_pixel_mode() {
  return static_cast<int>(platform::terminal::detect_pixel_mode());
}

extern "C" void gorvel_encode_pixels(const platform::Frame* frame, int mode, int cols, int rows,
                                     int cell_w, int cell_h, PixelPicture* out) {
  *out = platform::terminal::encode_pixels(*frame, static_cast<PixelMode>(mode), cols, rows, cell_w,
                                           cell_h);
}
