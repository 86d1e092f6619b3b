// Run at build time on the building system: writes the console font's glyphs for the page, 256
// glyphs of 16 rows in code page 437's order, so the page needs no font reader of its own.
//
//   gorvel-web-glyphs FONT OUT

#include <cstdio>

#include "platform/window/font.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: gorvel-web-glyphs FONT OUT\n", stderr);
    return 2;
  }
  platform::window::Font font;
  if (!platform::window::read_font(argv[1], font)) {
    std::fprintf(stderr, "gorvel-web-glyphs: %s is no 8 x 16 console font\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(font.glyph, sizeof font.glyph, 1, out) != 1 || std::fclose(out) != 0) {
    std::fprintf(stderr, "gorvel-web-glyphs: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
