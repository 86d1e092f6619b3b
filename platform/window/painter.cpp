#include "platform/window/painter.hpp"

#include <algorithm>
#include <cstring>

namespace platform::window {

namespace {

constexpr int kAspectWidth = 720, kAspectHeight = 540;

// Nearest-neighbour: output pixel o of m shows the source pixel (of n) under its middle,
// (o + 1/2) * n / m, so source pixel i covers the outputs from ceil(i * m / n - 1/2) on.
std::vector<int> spans(int n, int m) {
  std::vector<int> at(n + 1);
  for (int i = 0; i <= n; ++i) at[i] = static_cast<int>((2 * int64_t{i} * m + n - 1) / (2 * n));
  return at;
}

}  // namespace

Rect fit(int w, int h) {
  int aw, ah;
  if (const int k = std::min(w / kAspectWidth, h / kAspectHeight); k >= 1) {
    aw = k * kAspectWidth;
    ah = k * kAspectHeight;
  } else if (int64_t{w} * 3 <= int64_t{h} * 4) {
    aw = w;
    ah = w * 3 / 4;
  } else {
    ah = h;
    aw = h * 4 / 3;
  }
  return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

uint16_t cell_row(const Font& font, uint8_t ch, int y) {
  const uint16_t bits = font.glyph[ch][y];
  const bool ninth = ch >= 0xC0 && ch <= 0xDF && (bits & 1);
  return static_cast<uint16_t>(bits << 1 | (ninth ? 1 : 0));
}

void Painter::target(uint32_t* px, int pitch, int w, int h, const uint32_t colours[16]) {
  px_ = px;
  pitch_ = pitch / 4;
  w_ = w;
  h_ = h;
  std::memcpy(colours_, colours, sizeof colours_);
  area_ = fit(w, h);
  text_x_ = spans(kTextWidth, area_.w);
  text_y_ = spans(kTextHeight, area_.h);
  picture_x_ = spans(Frame::kWidth, area_.w);
  picture_y_ = spans(Frame::kHeight, area_.h);
  line_.assign(static_cast<size_t>(std::max(area_.w, 1)), 0);
}

void Painter::clear() {
  for (int y = 0; y < h_; ++y) std::fill_n(px_ + static_cast<size_t>(y) * pitch_, w_, colours_[0]);
}

void Painter::fill_rows(const std::vector<int>& rows, int y, const uint32_t* line, int x, int w) {
  for (int r = rows[y]; r < rows[y + 1]; ++r)
    std::memcpy(px_ + static_cast<size_t>(area_.y + r) * pitch_ + area_.x + x, line,
                static_cast<size_t>(w) * 4);
}

Rect Painter::cell(const Font& font, int col, int row, const Look& look) {
  const int sx = col * kCellWidth, sy = row * Font::kHeight;
  const int x0 = text_x_[sx], w = text_x_[sx + kCellWidth] - x0;
  const uint32_t fg = colours_[look.fg & 15], bg = colours_[look.bg & 15];
  for (int y = 0; y < Font::kHeight; ++y) {
    const bool cursor = look.cursor >= 0 && y >= kCursorTop && y <= kCursorBottom;
    const uint16_t bits = cursor ? 0x1FF : cell_row(font, look.ch, y);
    const uint32_t ink = cursor ? colours_[look.cursor & 15] : fg;
    for (int x = 0; x < kCellWidth; ++x) {
      const uint32_t c = bits & (0x100 >> x) ? ink : bg;
      std::fill(line_.begin() + (text_x_[sx + x] - x0), line_.begin() + (text_x_[sx + x + 1] - x0),
                c);
    }
    fill_rows(text_y_, sy + y, line_.data(), x0, w);
  }
  const int y0 = text_y_[sy];
  return {area_.x + x0, area_.y + y0, w, text_y_[sy + Font::kHeight] - y0};
}

void Painter::picture(const Frame& frame) {
  for (int y = 0; y < Frame::kHeight; ++y) {
    if (picture_y_[y] == picture_y_[y + 1]) continue;
    for (int x = 0; x < Frame::kWidth; ++x)
      std::fill(line_.begin() + picture_x_[x], line_.begin() + picture_x_[x + 1],
                colours_[frame.px[y][x] & 15]);
    fill_rows(picture_y_, y, line_.data(), 0, area_.w);
  }
}

}  // namespace platform::window
