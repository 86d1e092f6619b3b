// The picture's pixel encoder as a module beside the program, loaded the first time a picture
// opens (see `pixel_module.hpp`).

#include <cstdlib>
#include <cstring>

#include "platform/terminal/pixel_module.hpp"
#include "platform/terminal/pixels.hpp"

using platform::terminal::PixelBytes;
using platform::terminal::PixelMode;
using platform::terminal::PixelPicture;

extern "C" int gorvel_pixel_mode() {
  return static_cast<int>(platform::terminal::detect_pixel_mode());
}

// Nothing is handed over where the picture cannot be made.
extern "C" void gorvel_encode_pixels(const platform::Frame* frame, int mode, int cols, int rows,
                                     int cell_w, int cell_h, PixelBytes* out) {
  *out = PixelBytes{};
  try {
    const PixelPicture pic = platform::terminal::encode_pixels(*frame, static_cast<PixelMode>(mode),
                                                               cols, rows, cell_w, cell_h);
    if (pic.bytes.empty()) return;
    out->bytes = static_cast<char*>(std::malloc(pic.bytes.size()));
    if (!out->bytes) return;
    std::memcpy(out->bytes, pic.bytes.data(), pic.bytes.size());
    out->size = pic.bytes.size();
    out->cols = pic.cols;
    out->rows = pic.rows;
  } catch (...) {
    std::free(out->bytes);
    *out = PixelBytes{};
  }
}
