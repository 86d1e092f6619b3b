// Draws the program's icon at build time: the title's block letters, "gor" over "vel", in the
// title's light red on black, one block per letter pixel.
//
//   gorvel-icon SIZE OUT.png

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "opening/letters.hpp"
#include "platform/vga_palette.hpp"

namespace {

constexpr int kLightRed = 12;
constexpr const char* kRows[] = {"gor", "vel"};
constexpr int kGap = 1;  // blocks between letters and between the two rows, as on the title

const game::Glyph& glyph(char c) {
  for (const game::Glyph& g : game::kGlyphs)
    if (g.teken == c) return g;
  std::fprintf(stderr, "gorvel-icon: no glyph for '%c'\n", c);
  std::exit(1);
}

int width(const char* word) {
  int w = -kGap;
  for (const char* c = word; *c; ++c) w += static_cast<int>(std::strlen(glyph(*c).rij[0])) + kGap;
  return w;
}

// The icon as one byte per pixel: 1 for light red, 0 for black.
std::vector<png_byte> draw(int size) {
  int cols = 0;
  for (const char* word : kRows) cols = std::max(cols, width(word));
  const int rows = 5 * 2 + kGap;
  const int block = size / cols;
  // Where a block is large enough, a black seam between blocks shows them as the separate
  // cells of the title.
  const int seam = block >= 6 ? block / 6 : 0;
  std::vector<png_byte> px(static_cast<size_t>(size) * size, 0);
  const int top = (size - rows * block) / 2;
  for (int r = 0; r < 2; ++r) {
    int left = (size - width(kRows[r]) * block) / 2;
    for (const char* c = kRows[r]; *c; ++c) {
      const game::Glyph& g = glyph(*c);
      const int w = static_cast<int>(std::strlen(g.rij[0]));
      for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < w; ++gx) {
          if (g.rij[gy][gx] != '1') continue;
          const int x0 = left + gx * block, y0 = top + (r * (5 + kGap) + gy) * block;
          for (int y = y0; y < y0 + block - seam; ++y)
            for (int x = x0; x < x0 + block - seam; ++x) px[static_cast<size_t>(y) * size + x] = 1;
        }
      left += (w + kGap) * block;
    }
  }
  return px;
}

// libpng reports an error by a longjmp back here; everything it touches was set up before.
bool encode(png_structp png, png_infop info, FILE* f, int size, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const uint32_t red = platform::kVgaRgb[kLightRed];
  png_color palette[2] = {{0, 0, 0},
                          {static_cast<png_byte>(red >> 16), static_cast<png_byte>(red >> 8),
                           static_cast<png_byte>(red)}};
  png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

bool write(const char* path, int size, std::vector<png_byte>& px) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::vector<png_bytep> rows(static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) rows[static_cast<size_t>(y)] = &px[static_cast<size_t>(y) * size];
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && encode(png, info, f, size, rows.data());
  png_destroy_write_struct(&png, info ? &info : nullptr);
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 1024) {
    std::fputs("usage: gorvel-icon SIZE OUT.png (SIZE from 16 to 1024)\n", stderr);
    return 2;
  }
  std::vector<png_byte> px = draw(size);
  if (!write(argv[2], size, px)) {
    std::fprintf(stderr, "gorvel-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
