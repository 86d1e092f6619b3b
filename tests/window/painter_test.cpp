// The painter that keeps no window's pixels (it makes each part of the window when it is to be
// sent) against the one that draws into them: every pixel of the window, and of any part of it,
// the same, at the sharp and the whole-number scalings, for text and for the picture.

#include "platform/window/painter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window/window_rig.hpp"

namespace {

using platform::Frame;
using platform::window::Look;
using platform::window::Painter;
using platform::window::Rect;
using platform::window::Scaling;

// Colours as a window of another channel order stores them.
constexpr uint32_t kColours[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA,
                                   0x0055AA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                   0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

struct Pair {
  Pair(int width, int height, Scaling scaling)
      : w(width),
        h(height),
        px(static_cast<size_t>(w) * h, 0xDEADBEEF),
        drawn(scaling),
        kept(scaling) {
    drawn.target(px.data(), w * 4, w, h, kColours);
    kept.target(nullptr, 0, w, h, kColours);
    drawn.clear();
    kept.clear();
  }
  void cell(int col, int row, const Look& look) {
    const Rect a = drawn.cell(test::system_font(), col, row, look);
    const Rect b = kept.cell(test::system_font(), col, row, look);
    EXPECT_EQ(a, b) << "cell (" << col << ", " << row << ")";
  }
  void picture(const Frame& f) {
    drawn.picture(f);
    kept.picture(f);
  }
  // The pixels of `r` where the kept painter's rendering differs from the window's.
  int differing(const Rect& r) const {
    std::vector<uint32_t> out(static_cast<size_t>(r.w) * r.h + 1, 0x12345678);
    kept.render(r, out.data(), r.w);
    int n = 0;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        n +=
            out[static_cast<size_t>(y) * r.w + x] != px[static_cast<size_t>(r.y + y) * w + r.x + x];
    EXPECT_EQ(out.back(), 0x12345678u) << "written past the part";
    return n;
  }
  int w, h;
  std::vector<uint32_t> px;
  Painter drawn, kept;
};

Look look_at(int col, int row, int turn) {
  Look l;
  l.ch = static_cast<uint8_t>((col * 7 + row * 13 + turn * 31) & 0xFF);
  l.fg = static_cast<uint8_t>((col + row + turn) & 15);
  l.bg = static_cast<uint8_t>((col * 3 + row + turn) & 7);
  if ((col + row * 3 + turn) % 17 == 0) l.cursor = static_cast<int8_t>((col + turn) & 15);
  return l;
}

struct Size {
  int w, h;
  Scaling scaling;
};

class KeptPainter : public ::testing::TestWithParam<Size> {};

TEST_P(KeptPainter, RendersEveryPixelAsTheWindowsPainterDraws) {
  const Size s = GetParam();
  auto p = std::make_unique<Pair>(s.w, s.h, s.scaling);
  const Rect all = {0, 0, s.w, s.h};
  EXPECT_EQ(p->differing(all), 0) << "cleared";
  for (int row = 0; row < platform::kRows; ++row)
    for (int col = 0; col < platform::kCols; ++col) p->cell(col, row, look_at(col, row, 0));
  EXPECT_EQ(p->differing(all), 0) << "every cell drawn";
  // A few cells drawn again, neighbours among them, each right after its part was rendered:
  // what was made for that rendering is not shown again.
  Rect row5 = p->drawn.cell(test::system_font(), 10, 5, look_at(10, 5, 0));
  row5 = {row5.x, row5.y + row5.h / 2, row5.w, 1};
  EXPECT_EQ(p->differing(row5), 0);
  for (int col = 10; col < 14; ++col) p->cell(col, 5, look_at(col, 5, 1));
  EXPECT_EQ(p->differing(row5), 0) << "a cell drawn again";
  p->cell(40, 12, look_at(40, 12, 2));
  EXPECT_EQ(p->differing(all), 0) << "cells drawn again";
  // Parts across the border and the area's edges, of a pixel and of bands.
  const Rect area = p->drawn.area();
  for (const Rect& r :
       {Rect{0, 0, 1, 1}, Rect{s.w - 1, s.h - 1, 1, 1},
        Rect{area.x, area.y + area.h / 3, area.w, 7}, Rect{0, area.y + area.h / 2, s.w, 3},
        Rect{area.x + area.w / 2, 0, 5, s.h}, Rect{area.x + 3, area.y + 5, area.w / 3, area.h / 4}})
    EXPECT_EQ(p->differing(r), 0) << "part at " << r.x << ", " << r.y << " of " << r.w << " x "
                                  << r.h;

  auto f = std::make_unique<Frame>();
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x)
      f->px[y][x] = static_cast<uint8_t>((x / 40 + y / 40 * 3 + (x == y ? 7 : 0)) & 15);
  p->picture(*f);
  EXPECT_EQ(p->differing(all), 0) << "the picture";
  f->px[100][200] = 14;
  p->picture(*f);
  EXPECT_EQ(p->differing(all), 0) << "the picture changed";
  p->drawn.clear();
  p->kept.clear();
  EXPECT_EQ(p->differing(all), 0) << "cleared after the picture";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, KeptPainter,
    ::testing::Values(Size{720, 540, Scaling::kSharp}, Size{900, 600, Scaling::kSharp},
                      Size{1440, 1080, Scaling::kSharp}, Size{497, 311, Scaling::kSharp},
                      Size{2203, 1601, Scaling::kSharp}, Size{720, 540, Scaling::kWhole},
                      Size{1000, 700, Scaling::kWhole}, Size{361, 270, Scaling::kWhole}),
    [](const ::testing::TestParamInfo<Size>& i) {
      return std::to_string(i.param.w) + "x" + std::to_string(i.param.h) +
             (i.param.scaling == Scaling::kSharp ? "sharp" : "whole");
    });

}  // namespace
