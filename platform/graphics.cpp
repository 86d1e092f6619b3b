#include <cstring>
#include <memory>
#include <utility>

#include "platform/pc.hpp"

// The graphics screen: a 640 x 480 frame of 16-colour pixels, the whole frame the drawing area
// with clipping, as the VGA's high-resolution mode gave it. While it is not open nothing is drawn.

namespace platform {

namespace {

constexpr int kVga = 9;     // the driver detectgraph finds
constexpr int kVgaHi = 2;   // its 640 x 480 16-colour mode
constexpr int kDetect = 0;  // "find the driver yourself"
constexpr int kGrOk = 0;
constexpr int kGrNotDetected = -2;  // no way to show a picture here
constexpr int kEmptyFill = 0;       // the only pattern that does not fill in the fill colour

bool on_frame(int64_t x, int64_t y) {
  return x >= 0 && x < Frame::kWidth && y >= 0 && y < Frame::kHeight;
}

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// The minor coordinate of step k of a line that moves `d_minor` while it moves `d_major` (> 0)
// along its major axis: rounded to the nearest pixel, so both ends are exact.
int64_t minor_at(int64_t k, int64_t d_major, int64_t d_minor) {
  int64_t n = 2 * k * (d_minor < 0 ? -d_minor : d_minor) + d_major;
  int64_t off = n / (2 * d_major);
  return d_minor < 0 ? -off : off;
}

}  // namespace

const Frame& Pc::frame() const {
  static Frame black;  // zero-filled, so it takes no room in the program file
  return frame_ ? *frame_ : black;
}

void Pc::plot(int x, int y, uint8_t c) {
  frame_->px[y][x] = c;
  frame_->line[static_cast<size_t>(y) * Frame::kWidth + x] = true;
}

void Pc::detectgraph(int* driver, int* mode) {
  *driver = kVga;
  *mode = kVgaHi;
}

// A recording played back decides whether the graphics screen opened, as it did when the game
// was played; a picture the machine opened against that is closed again.
bool Pc::open_picture() {
  const bool opened = backend_.open_picture();
  const bool on = tape_ ? tape_->picture(opened) : opened;
  if (opened && !on) backend_.close_picture();
  return on;
}

// The frame needs no driver file: `path` is where DOS would have looked for one.
void Pc::initgraph(int* driver, int* mode, const char* path) {
  (void)path;
  counted();
  if (*driver == kDetect) detectgraph(driver, mode);
  if (!graphics_on_ && !open_picture()) {
    graph_result_ = kGrNotDetected;
    *driver = kGrNotDetected;  // as the BGI reports a failed start
    return;
  }
  graphics_on_ = true;
  graph_result_ = kGrOk;
  if (frame_) {
    std::memset(frame_->px, 0, sizeof frame_->px);
    frame_->line.reset();
  } else {
    frame_ = std::make_unique<Frame>();
  }
  fill_pattern_ = 1;
  fill_color_ = 15;
  draw_color_ = 15;
}

void Pc::setfillstyle(int pattern, int color) {
  fill_pattern_ = pattern;
  fill_color_ = color & 15;
}

void Pc::bar(int left, int top, int right, int bottom) {
  if (!graphics_on_) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (right < 0 || bottom < 0 || left >= Frame::kWidth || top >= Frame::kHeight) return;
  left = clamp(left, 0, Frame::kWidth - 1);
  right = clamp(right, 0, Frame::kWidth - 1);
  top = clamp(top, 0, Frame::kHeight - 1);
  bottom = clamp(bottom, 0, Frame::kHeight - 1);
  const uint8_t c = fill_pattern_ == kEmptyFill ? 0 : static_cast<uint8_t>(fill_color_);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      frame_->px[y][x] = c;
      frame_->line[static_cast<size_t>(y) * Frame::kWidth + x] = false;
    }
}

void Pc::setcolor(int color) {
  draw_color_ = color & 15;
}

// Walks only the steps whose major coordinate lies on the frame, so a line thousands of pixels
// long costs no more than one across the screen.
void Pc::line(int x1, int y1, int x2, int y2) {
  if (!graphics_on_) return;
  const uint8_t c = static_cast<uint8_t>(draw_color_);
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) {
    if (on_frame(x1, y1)) plot(x1, y1, c);
    return;
  }
  const bool x_major = adx >= ady;
  const int64_t start = x_major ? x1 : y1, step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t len = x_major ? adx : ady, limit = x_major ? Frame::kWidth : Frame::kHeight;
  // Steps k in [k0, k1] put the major coordinate start + step * k inside [0, limit).
  int64_t k0 = step > 0 ? -start : start - (limit - 1);
  int64_t k1 = step > 0 ? limit - 1 - start : start;
  if (k0 < 0) k0 = 0;
  if (k1 > len) k1 = len;
  for (int64_t k = k0; k <= k1; ++k) {
    int64_t major = start + step * k;
    int64_t px = x_major ? major : x1 + minor_at(k, len, dx);
    int64_t py = x_major ? y1 + minor_at(k, len, dy) : major;
    if (on_frame(px, py)) plot(static_cast<int>(px), static_cast<int>(py), c);
  }
}

// Back to text mode: the mode change leaves the screen blank with the cursor home, while the
// console's own colour setting is kept.
void Pc::closegraph() {
  if (!graphics_on_) return;
  graphics_on_ = false;
  backend_.close_picture();
  const uint8_t attr = screen_.attr();
  screen_.clear();
  screen_.textcolor(attr);
}

}  // namespace platform
