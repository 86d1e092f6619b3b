#pragma once
// The window under SDL's offscreen video driver, with a clock the test moves, and what its
// pixels should be: the console font's rendering of the screen model, cell by cell.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/vga_palette.hpp"
#include "platform/window/font.hpp"
#include "platform/window/window.hpp"

namespace test {

inline const platform::window::Font& system_font() {
  static platform::window::Font font;
  static bool read = [] {
    std::string error;
    return platform::window::find_font(platform::window::kFontPaths, font, error);
  }();
  EXPECT_TRUE(read) << "no console font: install console-data";
  return font;
}

// The window with the test's clock: blinking and the cursor follow `clock`.
class ClockedWindow : public platform::window::Window {
 public:
  ClockedWindow(const platform::window::Font& font, platform::Speaker* speaker,
                platform::window::Scaling scaling)
      : Window(font, speaker, scaling) {}
  using Window::start;
  int64_t now_ms() override { return clock; }
  int64_t clock = 0;
};

inline void use_offscreen() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// Whole-number scaling unless asked otherwise: every source pixel then shows unmixed, and the
// tests compare the window's pixels with the font's rendering one for one.
inline std::unique_ptr<ClockedWindow> clocked_window(
    platform::Speaker* speaker = nullptr,
    platform::window::Scaling scaling = platform::window::Scaling::kWhole) {
  use_offscreen();
  auto w = std::make_unique<ClockedWindow>(system_font(), speaker, scaling);
  std::string error;
  EXPECT_TRUE(w->start(error)) << error;
  return w;
}

// The VGA frame at `ms`: the blink bit's glyphs show in the first 16 frames of 32, the cursor in
// the first 8 of 16. Frame 16 begins at 229 ms, frame 8 at 115 ms.
inline bool blink_shows(int64_t ms) {
  return ms * 70 / 1000 % 32 < 16;
}
inline bool cursor_shows(int64_t ms) {
  return ms * 70 / 1000 % 16 < 8;
}

// The colour of pixel (x, y) of the 720 x 400 text screen as the VGA draws it from the font.
inline uint32_t vga_pixel(const platform::window::Font& font, const platform::Screen& s, int x,
                          int y, bool blink_on, bool cursor_on, bool line_input = false) {
  const int col = x / 9 + 1, row = y / 16 + 1, gx = x % 9, gy = y % 16;
  const platform::Cell c = s.at(col, row);
  const uint8_t bits = font.glyph[c.ch][gy];
  bool lit = gx < 8 ? (bits & (0x80 >> gx)) != 0 : c.ch >= 0xC0 && c.ch <= 0xDF && (bits & 1);
  int colour = c.attr & 0x0F;
  if ((c.attr & platform::kBlink) && !blink_on) lit = false;
  if (col == s.cursor_x() && row == s.cursor_y() && cursor_on && (gy == 13 || gy == 14)) {
    if (colour == 0 && line_input) colour = 7;
    if (colour != 0) return platform::kVgaRgb[colour];
  }
  return lit ? platform::kVgaRgb[colour] : platform::kVgaRgb[0];
}

// The pixel at the middle of the block that shows source pixel (x, y) of a picture `sw` x `sh`
// drawn over the 4:3 area `a`, read with `pixel(x, y)`: whatever the scale, that pixel is that
// source pixel's.
template <class Pixel>
uint32_t shown(const platform::window::Rect& a, const Pixel& pixel, int x, int y, int sw, int sh) {
  return pixel(a.x + static_cast<int>((2 * int64_t{x} + 1) * a.w / (2 * sw)),
               a.y + static_cast<int>((2 * int64_t{y} + 1) * a.h / (2 * sh)));
}
inline uint32_t shown(const platform::window::Window& w, int x, int y, int sw, int sh) {
  return shown(
      w.area(), [&w](int px, int py) { return w.pixel(px, py); }, x, y, sw, sh);
}

// The cells (1-based) whose pixels, read with `pixel(x, y)` over the area `a`, differ from the
// font's rendering.
template <class Pixel>
std::vector<std::string> wrong_cells(const platform::window::Rect& a, const Pixel& pixel,
                                     const platform::Screen& s, int64_t ms,
                                     bool line_input = false) {
  const platform::window::Font& font = system_font();
  std::vector<std::string> wrong;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      bool ok = true;
      for (int y = 0; y < 16 && ok; ++y)
        for (int x = 0; x < 9 && ok; ++x) {
          const int px = col * 9 + x, py = row * 16 + y;
          ok = shown(a, pixel, px, py, 720, 400) ==
               vga_pixel(font, s, px, py, blink_shows(ms), cursor_shows(ms), line_input);
        }
      if (!ok) {
        char at[16];
        std::snprintf(at, sizeof at, "(%d,%d)", col + 1, row + 1);
        wrong.push_back(at);
      }
    }
  return wrong;
}
inline std::vector<std::string> wrong_cells(const platform::window::Window& w,
                                            const platform::Screen& s, int64_t ms,
                                            bool line_input = false) {
  return wrong_cells(
      w.area(), [&w](int px, int py) { return w.pixel(px, py); }, s, ms, line_input);
}

// The window's pixels outside its 4:3 area are black.
inline bool borders_black(const platform::window::Window& w) {
  const platform::window::Rect a = w.area();
  for (int y = 0; y < w.height(); ++y)
    for (int x = 0; x < w.width(); ++x) {
      const bool inside = x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h;
      if (!inside && w.pixel(x, y) != 0) return false;
    }
  return true;
}

}  // namespace test
