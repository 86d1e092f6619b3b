/*
 * Gives the program the picture's pixel encoder through two function pointers looked up by name in
 * a shared module. Detection and encoding share one cached pair, and without it they answer
 * `kNone` and an empty picture.
 */
#include "platform/terminal/pixel_module.hpp"

#include <cstdlib>

#include "platform/modules.hpp"

namespace platform::terminal {

namespace {

using Detect = int (*)();
using Encode = void (*)(const Frame*, int, int, int, int, int, PixelBytes*);

struct Module {
  Detect detect = nullptr;
  Encode encode = nullptr;
};

// Loaded from `path` on the first call, and kept.
const Module& module(const std::string& path) {
  // The first call's path decides: a later call gets the same result whatever path it passes, and
  // a failed load is not tried again.
  static const Module loaded = [&path] {
    Module m;
    m.detect = load_module<Detect>(path, "gorvel_pixel_mode");
    m.encode = load_module<Encode>(path, "gorvel_encode_pixels");
    // Both or neither, so detection never reports a mode that the module cannot encode.
    if (!m.detect || !m.encode) m = Module{};
    return m;
  }();
  return loaded;
}

}  // namespace

PixelMode module_pixel_mode(const std::string& path) {
  const Module& m = module(path);
  return m.detect ? static_cast<PixelMode>(m.detect()) : PixelMode::kNone;
}

PixelPicture module_encode_pixels(const std::string& path, const Frame& frame, PixelMode mode,
                                  int cols, int rows, int cell_w, int cell_h) {
  PixelPicture pic;
  if (const Module& m = module(path); m.encode) {
    PixelBytes out;
    m.encode(&frame, static_cast<int>(mode), cols, rows, cell_w, cell_h, &out);
    if (out.bytes) {
      // Copied by length, as image data need not end in a zero.
      pic.bytes.assign(out.bytes, out.size);
      pic.cols = out.cols;
      pic.rows = out.rows;
    }
    std::free(out.bytes);
  }
  return pic;
}

}  // namespace platform::terminal
