#include "platform/headless/png.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/vga_palette.hpp"

namespace platform::headless {

namespace {

struct Writer {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

// libpng reports errors by longjmp; the message is kept in the buffer given as its error pointer.
void on_error(png_structp png, png_const_charp msg) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), 256, "%s", msg);
  png_longjmp(png, 1);
}

// Everything libpng touches lives in `w` and `rows`, set up before setjmp, so a longjmp out of
// libpng leaves nothing behind.
bool encode(Writer& w, png_bytep* rows) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, Frame::kWidth, Frame::kHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int c = 0; c < 16; ++c)
    palette[c] = {static_cast<png_byte>(kVgaRgb[c] >> 16), static_cast<png_byte>(kVgaRgb[c] >> 8),
                  static_cast<png_byte>(kVgaRgb[c])};
  png_set_PLTE(w.png, w.info, palette, 16);
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows);
  png_write_end(w.png, w.info);
  return std::fflush(w.file) == 0 && !std::ferror(w.file);
}

}  // namespace

bool write_png(const Frame& frame, const std::string& path, std::string* error) {
  png_bytep rows[Frame::kHeight];
  for (int y = 0; y < Frame::kHeight; ++y) rows[y] = const_cast<png_bytep>(frame.px[y]);
  bool ok = false;
  char last_error[256] = "";
  {
    Writer w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file) {
      if (error) *error = path + ": " + std::strerror(errno);
      return false;
    }
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, last_error, on_error, nullptr);
    if (w.png) w.info = png_create_info_struct(w.png);
    ok = w.png && w.info && encode(w, rows);
  }
  if (!ok) {
    std::remove(path.c_str());
    if (error) *error = path + ": " + (last_error[0] ? last_error : "write failed");
  }
  return ok;
}

}  // namespace platform::headless
