#include "platform/terminal/pixel_module.hpp"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/modules.hpp"
#include "platform/path.hpp"

namespace platform::terminal {

namespace {

using Detect = int (*)();
using Encode = void (*)(const Frame*, int, int, int, int, int, PixelPicture*);

struct Module {
  Detect detect = nullptr;
  Encode encode = nullptr;
};

// Found as the other modules are: beside the program, else in the install's module folder.
const Module& module() {
  static const Module loaded = [] {
    Module m;
    char self[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return m;
    self[n] = 0;
    char dir[PATH_MAX + 1];
    program_dir(self, dir, sizeof dir);
    const std::string path = module_path(dir, "gorvel-pixels.so");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return m;
    m.detect = reinterpret_cast<Detect>(dlsym(lib, "gorvel_pixel_mode"));
    m.encode = reinterpret_cast<Encode>(dlsym(lib, "gorvel_encode_pixels"));
    if (!m.detect || !m.encode) m = Module{};
    return m;
  }();
  return loaded;
}

}  // namespace

PixelMode module_pixel_mode() {
  return module().detect ? static_cast<PixelMode>(module().detect()) : PixelMode::kNone;
}

PixelPicture module_encode_pixels(const Frame& frame, PixelMode mode, int cols, int rows,
                                  int cell_w, int cell_h) {
  PixelPicture pic;
  if (module().encode)
    module().encode(&frame, static_cast<int>(mode), cols, rows, cell_w, cell_h, &pic);
  return pic;
}

}  // namespace platform::terminal
