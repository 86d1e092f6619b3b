/*
 * Chooses how a PC text colour is drawn from the number of colours the terminal has: the nearest
 * 256-palette entry, a reordered ANSI number for 16 or 8, and attributes alone below that.
 */
#include "platform/terminal/palette.hpp"

namespace platform::terminal {

namespace {

// ANSI numbers red 1 and blue 4, the PC the other way round.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int channel(uint32_t rgb, int shift) {
  return static_cast<int>((rgb >> shift) & 0xFF);
}

int distance(uint32_t a, int r, int g, int b) {
  int dr = channel(a, 16) - r, dg = channel(a, 8) - g, db = channel(a, 0) - b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

int nearest_fixed_256(uint32_t rgb) {
  int best = 16, best_d = 1 << 30;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        int d = distance(rgb, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
        if (d < best_d) best = 16 + 36 * r + 6 * g + b, best_d = d;
      }
  // The strict comparison keeps the cube's entry on a tie. Grey 0x808080 first gets 102 from the
  // cube at distance 147, then 244 from the ramp at distance 0.
  for (int k = 0; k < 24; ++k) {
    int v = 8 + 10 * k;
    int d = distance(rgb, v, v, v);
    if (d < best_d) best = 232 + k, best_d = d;
  }
  return best;
}

Ink ink_for(int pc_colour, int colours) {
  int c = pc_colour & 0x0F;
  bool bright = c >= 8;
  if (colours >= 256) return {nearest_fixed_256(kVgaRgb[c]), nearest_fixed_256(kVgaRgb[0])};
  if (colours >= 16) return {kAnsiOfPc[c & 7] + (bright ? 8 : 0), 0};
  if (colours >= 8) {
    if (c == 8) return {7, 0, false, true};  // bold black would vanish: dim white instead
    // PC 6 and 14 both become ANSI 3, so dim marks the first and bold the second.
    return {kAnsiOfPc[c & 7], 0, bright, c == 6};
  }
  if (c == 8) return {-1, -1, false, true};
  // Without its extra flag, 14 would look the same as 15, which is bold alone.
  if (c == 14) return {-1, -1, true, false, false, true};
  return {-1, -1, bright, false, (c & 7) == 1, false};
}

}  // namespace platform::terminal
