/*
 * Scales text cells and pictures, held as 4-bit colour numbers, into 32-bit pixels. target comes
 * first, as it sets the size, the palette and the edge tables the rest relies on. Given a pixel
 * buffer, cell and picture draw into it at once; given none, they just remember what to show, and
 * render produces any rectangle later through source_rows. kSharp blends by covered area (box,
 * resample), while the other scalings repeat or skip whole pixels (spans, nearest). source
 * switches between text and picture and forgets what was held for the other.
 */
#include "platform/window/painter.hpp"

#include <algorithm>
#include <cstring>

namespace platform::window {

namespace {

// A 4:3 size, whose whole multiples kWhole uses: a 1500 x 1100 window gives k = 2 and an area of
// 1440 x 1080.
constexpr int kAspectWidth = 720, kAspectHeight = 540;

// Nearest-neighbour: output pixel o of m shows the source pixel (of n) under its middle,
// (o + 1/2) * n / m, so source pixel i covers the outputs from ceil(i * m / n - 1/2) on.
std::vector<int> spans(int n, int m) {
  // One edge more than there are source pixels, so pixel i covers at[i] up to but not including
  // at[i + 1]. For n = 4, m = 6 the edges are 0, 1, 3, 4, 6. When shrinking, some spans are empty:
  // n = 4, m = 2 gives 0, 0, 1, 1, 2, and pixels 0 and 2 vanish.
  std::vector<int> at(n + 1);
  for (int i = 0; i <= n; ++i) at[i] = static_cast<int>((2 * int64_t{i} * m + n - 1) / (2 * n));
  return at;
}

// The inverse of `spans`: for each of the m outputs, the source pixel it shows.
std::vector<int> sources(const std::vector<int>& at, int m) {
  std::vector<int> from(static_cast<size_t>(std::max(m, 0)));
  for (size_t i = 0; i + 1 < at.size(); ++i)
    for (int o = at[i]; o < at[i + 1]; ++o) from[static_cast<size_t>(o)] = static_cast<int>(i);
  return from;
}

// An output pixel within one source column of a source `sw` pixels wide: the column's share is
// all of it, and the rows' shares are the pixel's.
inline uint32_t column(const uint8_t* at, int sw, int ny, const uint16_t* wy,
                       const uint32_t* colours) {
  // Rows of one colour need no blending, and the palette entry is returned exactly.
  bool one = true;
  for (int j = 1; j < ny && one; ++j) one = at[static_cast<size_t>(j) * sw] == *at;
  if (one) return colours[*at];
  // The 0x80 in each half rounds to the nearest. With shares adding up to 256, a channel reaches
  // at most 255 * 256 + 128 = 65408, which fits its 16 bits, so nothing carries into the
  // neighbouring channel.
  uint32_t even = 0x00800080, odd = 0x00800080;
  for (int j = 0; j < ny; ++j) {
    const uint32_t c = colours[at[static_cast<size_t>(j) * sw]];
    even += (c & 0x00FF00FF) * wy[j];
    odd += (c >> 8 & 0x00FF00FF) * wy[j];
  }
  return (even >> 8 & 0x00FF00FF) | (odd & 0xFF00FF00);
}

}  // namespace

Rect fit(int w, int h, Scaling scaling) {
  if (scaling == Scaling::kNative) return {0, 0, w, h};
  int aw, ah;
  // A window too small for one whole multiple gives k = 0 and falls through to the largest 4:3
  // area that fits.
  if (const int k = std::min(w / kAspectWidth, h / kAspectHeight);
      k >= 1 && scaling == Scaling::kWhole) {
    aw = k * kAspectWidth;
    ah = k * kAspectHeight;
  } else if (int64_t{w} * 3 <= int64_t{h} * 4) {
    aw = w;
    ah = w * 3 / 4;
  } else {
    // The window is wider than 4:3, so its height decides: 1920 x 1080 gives 1440 x 1080 with 240
    // pixels of border on either side.
    ah = h;
    aw = h * 4 / 3;
  }
  return {(w - aw) / 2, (h - ah) / 2, aw, ah};
}

// Widens a glyph row to nine bits, leftmost at 0x100. The ninth column is blank, except that 0xC0
// to 0xDF repeat the eighth there, so that horizontal lines join across cells: a row of 0xFF
// becomes 0x1FF for byte 0xC4 but 0x1FE for a letter.
uint16_t cell_row(const Font& font, uint8_t ch, int y) {
  const uint16_t bits = font.glyph[ch][y];
  const bool ninth = ch >= 0xC0 && ch <= 0xDF && (bits & 1);
  return static_cast<uint16_t>(bits << 1 | (ninth ? 1 : 0));
}

void Painter::target(uint32_t* px, int pitch, int w, int h, const uint32_t colours[16]) {
  px_ = px;
  // The pitch comes in bytes and is kept in pixels, as the drawing code steps through 32-bit
  // values.
  pitch_ = pitch / 4;
  w_ = w;
  h_ = h;
  std::memcpy(colours_, colours, sizeof colours_);
  area_ = fit(w, h, scaling_);
  // Forces the next source call to rebuild its factors and tables, which depend on the area just
  // computed.
  kind_ = Source::kNone;
  text_x_ = spans(kTextWidth, area_.w);
  text_y_ = spans(kTextHeight, area_.h);
  picture_x_ = spans(Frame::kWidth, area_.w);
  picture_y_ = spans(Frame::kHeight, area_.h);
  line_.assign(static_cast<size_t>(px_ ? std::max(area_.w, 1) : 0), 0);
  src_.clear();
  src_.shrink_to_fit();
}

void Painter::clear() {
  if (!px_) {
    kind_ = Source::kNone;  // renders black until something is drawn again
    return;
  }
  for (int y = 0; y < h_; ++y) std::fill_n(px_ + static_cast<size_t>(y) * pitch_, w_, colours_[0]);
  // The kept source pixels go too; otherwise a later sharp cell would blend its edges with what
  // its neighbours showed before the clear.
  std::fill(src_.begin(), src_.end(), 0);
}

// Fills r, given in window coordinates, into out, whose pitch is in pixels here rather than bytes.
// The part of r outside the area gets colour 0 and the rest is scaled from the remembered content.
void Painter::render(const Rect& r, uint32_t* out, int pitch) const {
  const int x0 = std::max(r.x, area_.x), x1 = std::min(r.x + r.w, area_.x + area_.w);
  const int y0 = std::max(r.y, area_.y), y1 = std::min(r.y + r.h, area_.y + area_.h);
  // The columns must overlap before the side fills below may run: for a 50-pixel-wide rectangle at
  // x = 0 and an area starting at 240, the left fill would otherwise write 240 pixels into a
  // 50-pixel line.
  const bool drawn = kind_ != Source::kNone && x0 < x1;
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint32_t* line = out + static_cast<size_t>(y - r.y) * pitch;
    if (!drawn || y < y0 || y >= y1) {
      std::fill_n(line, r.w, colours_[0]);
      continue;
    }
    std::fill_n(line, x0 - r.x, colours_[0]);
    std::fill_n(line + (x1 - r.x), r.x + r.w - x1, colours_[0]);
  }
  if (!drawn || y0 >= y1) return;
  uint32_t* at = out + static_cast<size_t>(y0 - r.y) * pitch + (x0 - r.x);
  if (scaling_ == Scaling::kSharp)
    resample(x0 - area_.x, y0 - area_.y, x1 - area_.x, y1 - area_.y, at, pitch);
  else
    nearest(x0 - area_.x, y0 - area_.y, x1 - area_.x, y1 - area_.y, at, pitch);
}

void Painter::nearest(int x0, int y0, int x1, int y1, uint32_t* out, int pitch) const {
  for (int oy = y0; oy < y1; ++oy, out += pitch) {
    const uint8_t* row =
        source_rows(from_y_[oy], 1, from_x_[x0], from_x_[x1 - 1] + 1, from_y_[y1 - 1]);
    for (int ox = x0; ox < x1; ++ox) out[ox - x0] = colours_[row[from_x_[ox]]];
  }
}

// Returns source row j, with the n - 1 rows after it following at steps of sw_. Without a pixel
// buffer just columns i0 to i1 - 1 are filled in, and the pointer holds good until a later call
// makes other rows. last is the final source row the caller will need, so that rows can be made
// ahead without going past it.
const uint8_t* Painter::source_rows(int j, int n, int i0, int i1, int last) const {
  if (px_) return src_.data() + static_cast<size_t>(j) * sw_;
  // Output rows next to each other take from the same source rows or the next ones: those
  // made stay until an output row needs others.
  if (j >= made_j_ && j + n <= made_j_ + made_n_ && i0 >= made_i0_ && i1 <= made_i1_)
    return made_.data() + static_cast<size_t>(j - made_j_) * sw_;
  const int rows = static_cast<int>(made_.size() / static_cast<size_t>(sw_));
  made_j_ = j;
  // Fills the buffer as far as it reaches, but not beyond last: with room for 10 rows, j = 5 and
  // last = 7, three rows are made. n is the lower bound because the caller reads that many now.
  made_n_ = std::max(n, std::min(rows, last + 1 - j));
  made_i0_ = i0;
  made_i1_ = i1;
  const int cell_w = kCellWidth * kx_;
  for (int k = 0; k < made_n_; ++k) {
    uint8_t* out = made_.data() + static_cast<size_t>(k) * sw_;
    // Each source row stands ky_ times in the enlarged source, so the division gives the row
    // before enlargement.
    const int vy = (j + k) / ky_;
    if (kind_ == Source::kPicture) {
      for (int i = i0; i < i1; ++i) out[i] = frame_->px[vy][i / kx_] & 15;
      continue;
    }
    const int row = vy / Font::kHeight, gy = vy % Font::kHeight;
    // Starts at the cell that holds i0, whose left edge may lie before it. With cells 18 pixels
    // wide, i0 = 40 gives col 2 and first = 36, and the limits below cut off the first four
    // pixels.
    for (int col = i0 / cell_w, first = col * cell_w; first < i1; ++col, first += cell_w) {
      const Look& look = looks_[row][col];
      const bool cursor = look.cursor >= 0 && gy >= kCursorTop && gy <= kCursorBottom;
      const uint16_t bits = cursor ? 0x1FF : font_ ? cell_row(*font_, look.ch, gy) : 0;
      const uint8_t ink = static_cast<uint8_t>(cursor ? look.cursor & 15 : look.fg & 15);
      const uint8_t paper = static_cast<uint8_t>(look.bg & 15);
      if (kx_ == 1) {
        for (int x = std::max(i0 - first, 0), end = std::min(i1 - first, kCellWidth); x < end; ++x)
          out[first + x] = bits & (0x100 >> x) ? ink : paper;
        continue;
      }
      for (int x = 0; x < kCellWidth; ++x) {
        const int a = std::max(i0, first + x * kx_), b = std::min(i1, first + (x + 1) * kx_);
        if (a < b) std::memset(out + a, bits & (0x100 >> x) ? ink : paper, b - a);
      }
    }
  }
  return made_.data();
}

// Copies a finished output line to each output row that source row y covers; an empty span copies
// nothing.
void Painter::fill_rows(const std::vector<int>& rows, int y, const uint32_t* line, int x, int w) {
  for (int r = rows[y]; r < rows[y + 1]; ++r)
    std::memcpy(px_ + static_cast<size_t>(area_.y + r) * pitch_ + area_.x + x, line,
                static_cast<size_t>(w) * 4);
}

// Returns the rectangle of the target the cell affects, in window coordinates, whichever path is
// taken.
Rect Painter::cell(const Font& font, int col, int row, const Look& look) {
  if (!px_) return cell_kept(font, col, row, look);
  if (scaling_ == Scaling::kSharp) return cell_sharp(font, col, row, look);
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
  if (!px_) {
    source(Source::kPicture);
    // The frame is remembered by address, not copied, so it must stay alive as long as render may
    // show it.
    frame_ = &frame;
    // Rows made earlier are dropped even if the address is the same, as the frame's pixels may
    // have changed.
    made_n_ = 0;
    return;
  }
  if (scaling_ == Scaling::kSharp) {
    source(Source::kPicture);
    for (int y = 0; y < sh_; ++y) {
      uint8_t* out = src_.data() + static_cast<size_t>(y) * sw_;
      const uint8_t* in = frame.px[y / ky_];
      for (int x = 0; x < sw_; ++x) out[x] = in[x / kx_] & 15;
    }
    if (px_) resample(0, 0, area_.w, area_.h, area_at(0), pitch_);
    return;
  }
  for (int y = 0; y < Frame::kHeight; ++y) {
    // When shrinking, a row that covers no output is not worth colouring.
    if (picture_y_[y] == picture_y_[y + 1]) continue;
    for (int x = 0; x < Frame::kWidth; ++x)
      std::fill(line_.begin() + picture_x_[x], line_.begin() + picture_x_[x + 1],
                colours_[frame.px[y][x] & 15]);
    fill_rows(picture_y_, y, line_.data(), 0, area_.w);
  }
}

// Output pixel o of m covers source pixels o * n / m to (o + 1) * n / m; each source pixel it
// covers counts by how much of it is covered.
Painter::Taps Painter::box(int n, int m) {
  Taps t;
  // A stretch of n / m source pixels that starts partway into one can touch one more than its
  // length rounded up, so this many weights per output are enough.
  t.most = n / m + 2;
  t.first.resize(m);
  t.count.resize(m);
  t.weight.assign(static_cast<size_t>(m) * t.most, 0);
  for (int o = 0; o < m; ++o) {
    const int64_t lo = int64_t{o} * n, hi = int64_t{o + 1} * n;  // in 1/m of a source pixel
    // hi - 1 leaves out a source pixel that the stretch merely touches at its edge.
    const int i0 = static_cast<int>(lo / m), i1 = static_cast<int>((hi - 1) / m);
    t.first[o] = i0;
    t.count[o] = static_cast<uint8_t>(i1 - i0 + 1);
    int64_t covered = 0;
    int given = 0;
    for (int i = i0; i <= i1; ++i) {
      covered += std::min(hi, int64_t{i + 1} * m) - std::max(lo, int64_t{i} * m);
      // Shares rounded as they add up, so they always make 256.
      const int upto = static_cast<int>((covered * 256 + n / 2) / n);
      t.weight[static_cast<size_t>(o) * t.most + (i - i0)] = static_cast<uint16_t>(upto - given);
      given = upto;
    }
  }
  return t;
}

void Painter::source(Source kind) {
  // Drawing more of the same kind keeps the stored content; a change of kind starts from blank.
  if (kind_ == kind) return;
  kind_ = kind;
  const int w = kind == Source::kText ? kTextWidth : Frame::kWidth;
  const int h = kind == Source::kText ? kTextHeight : Frame::kHeight;
  if (scaling_ == Scaling::kSharp) {
    // Pixels are first repeated a whole number of times, and the box weights handle just the
    // remainder. A source 300 wide in an area of 1000 is tripled to 900 and then stretched to
    // 1000, which confines blending to narrow edges.
    kx_ = std::max(1, area_.w / w);
    ky_ = std::max(1, area_.h / h);
  } else {
    kx_ = ky_ = 1;
  }
  sw_ = w * kx_;
  sh_ = h * ky_;
  if (px_) src_.assign(static_cast<size_t>(sw_) * sh_, 0);
  made_n_ = 0;
  if (kind == Source::kText)
    for (auto& row : looks_) std::fill(std::begin(row), std::end(row), Look{});
  if (scaling_ == Scaling::kSharp) {
    // At least one output, as box divides by this number and an area can be empty.
    taps_x_ = box(sw_, std::max(area_.w, 1));
    taps_y_ = box(sh_, std::max(area_.h, 1));
    // Room for the most rows one output row can take from, plus those made ahead; source_rows
    // relies on this to fit its n rows.
    if (!px_) made_.assign(static_cast<size_t>(taps_y_.most + kMadeAhead) * sw_, 0);
  } else {
    if (!px_) made_.assign(static_cast<size_t>(1 + kMadeAhead) * sw_, 0);
    const bool text = kind == Source::kText;
    from_x_ = sources(text ? text_x_ : picture_x_, area_.w);
    from_y_ = sources(text ? text_y_ : picture_y_, area_.h);
  }
}

// Blends the area's output pixels from x0, y0 up to x1, y1 into to, which points at the first of
// them. Coordinates count from the area's corner, and the rectangle must not be empty, since its
// last row and column are looked up at once.
void Painter::resample(int x0, int y0, int x1, int y1, uint32_t* to, int pitch) const {
  // The text at its own width in a window as wide: output column i is source column i.
  const bool same_width = sw_ == area_.w;
  const int last = taps_y_.first[y1 - 1] + taps_y_.count[y1 - 1] - 1;
  const int i0 = same_width ? x0 : taps_x_.first[x0];
  const int i1 = same_width ? x1 : taps_x_.first[x1 - 1] + taps_x_.count[x1 - 1];
  for (int oy = y0; oy < y1; ++oy, to += pitch) {
    const int fy = taps_y_.first[oy], ny = taps_y_.count[oy];
    const uint16_t* wy = &taps_y_.weight[static_cast<size_t>(oy) * taps_y_.most];
    const uint8_t* row = source_rows(fy, ny, i0, i1, last);
    if (same_width) {
      if (ny == 1)
        for (int ox = x0; ox < x1; ++ox) to[ox - x0] = colours_[row[ox]];
      else
        for (int ox = x0; ox < x1; ++ox) to[ox - x0] = column(row + ox, sw_, ny, wy, colours_);
      continue;
    }
    for (int ox = x0; ox < x1; ++ox) {
      const int fx = taps_x_.first[ox], nx = taps_x_.count[ox];
      const uint16_t* wx = &taps_x_.weight[static_cast<size_t>(ox) * taps_x_.most];
      const uint8_t* at = row + fx;
      // A single source column has the full share of 256 across, so just the vertical shares
      // matter.
      if (nx == 1) {
        to[ox - x0] = column(at, sw_, ny, wy, colours_);
        continue;
      }
      // Most pixels take from one colour only: the inside of a glyph's stroke, the paper.
      bool one = true;
      for (int j = 0; j < ny && one; ++j)
        for (int i = 0; i < nx && one; ++i) one = at[static_cast<size_t>(j) * sw_ + i] == *at;
      if (one) {
        to[ox - x0] = colours_[*at];
        continue;
      }
      // Two bytes of a 32-bit pixel at a time, each a channel of its own whatever their order;
      // the shares, made to add up to 256 again, keep every sum within its 16 bits.
      uint32_t even = 0, odd = 0, given = 0;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          uint32_t w = (uint32_t{wy[j]} * wx[i] + 128) >> 8;
          // Rounded products can overshoot: shares 128, 128 down and 171, 85 across give 86, 43,
          // 86, 43, which is 258. The last takes what is left, 41, and the cap keeps the earlier
          // ones from passing 256.
          if (w > 256 - given || (j == ny - 1 && i == nx - 1)) w = 256 - given;
          given += w;
          const uint32_t c = colours_[at[static_cast<size_t>(j) * sw_ + i]];
          even += (c & 0x00FF00FF) * w;
          odd += (c >> 8 & 0x00FF00FF) * w;
        }
      even += 0x00800080;  // rounded to the nearest
      odd += 0x00800080;
      to[ox - x0] = (even >> 8 & 0x00FF00FF) | (odd & 0xFF00FF00);
    }
  }
}

Rect Painter::cell_sharp(const Font& font, int col, int row, const Look& look) {
  source(Source::kText);
  const int x0 = col * kCellWidth * kx_, y0 = row * Font::kHeight * ky_;
  for (int y = 0; y < Font::kHeight; ++y) {
    const bool cursor = look.cursor >= 0 && y >= kCursorTop && y <= kCursorBottom;
    const uint16_t bits = cursor ? 0x1FF : cell_row(font, look.ch, y);
    const uint8_t ink = static_cast<uint8_t>(cursor ? look.cursor & 15 : look.fg & 15);
    uint8_t* out = src_.data() + static_cast<size_t>(y0 + y * ky_) * sw_ + x0;
    const uint8_t paper = static_cast<uint8_t>(look.bg & 15);
    // Most windows take the text at its own width: a pixel is a byte, no call to fill it.
    if (kx_ == 1)
      for (int x = 0; x < kCellWidth; ++x) out[x] = bits & (0x100 >> x) ? ink : paper;
    else
      for (int x = 0; x < kCellWidth; ++x)
        std::fill_n(out + x * kx_, kx_, bits & (0x100 >> x) ? ink : paper);
    // The first row is complete, so its repeats are plain copies.
    for (int k = 1; k < ky_; ++k)
      std::memcpy(out + static_cast<size_t>(k) * sw_, out, kCellWidth * kx_);
  }
  const Rect r = sharp_rect(col, row);
  const int ox0 = r.x - area_.x, oy0 = r.y - area_.y;
  // The redrawn rectangle can reach into pixels shared with neighbouring cells, whose colours are
  // read from the kept source; that is why the cell is stored there before blending.
  resample(ox0, oy0, ox0 + r.w, oy0 + r.h, area_at(oy0) + ox0, pitch_);
  return r;
}

Rect Painter::sharp_rect(int col, int row) const {
  // Every output pixel that takes from the cell, its neighbours' edges included.
  const int x0 = col * kCellWidth * kx_, y0 = row * Font::kHeight * ky_;
  const int64_t w = kCellWidth * kx_, h = Font::kHeight * ky_;
  // The near edge rounds down and the far edge up. With cells 9 wide in a source of 720 and an
  // area of 1000, cell 0 covers outputs 0 to 12 and cell 1 covers 12 to 24: both redraw output 12,
  // which blends the two.
  const int ox0 = static_cast<int>(x0 * int64_t{area_.w} / sw_);
  const int ox1 =
      static_cast<int>(std::min<int64_t>(area_.w, ((x0 + w) * area_.w + sw_ - 1) / sw_));
  const int oy0 = static_cast<int>(y0 * int64_t{area_.h} / sh_);
  const int oy1 =
      static_cast<int>(std::min<int64_t>(area_.h, ((y0 + h) * area_.h + sh_ - 1) / sh_));
  return {area_.x + ox0, area_.y + oy0, ox1 - ox0, oy1 - oy0};
}

Rect Painter::cell_kept(const Font& font, int col, int row, const Look& look) {
  source(Source::kText);
  // One font serves all kept cells, the one passed last, and it must outlive later calls to
  // render.
  font_ = &font;
  looks_[row][col] = look;
  // Rows already made may show the cell's old look, so the next render makes them again.
  made_n_ = 0;
  if (scaling_ == Scaling::kSharp) return sharp_rect(col, row);
  const int sx = col * kCellWidth, sy = row * Font::kHeight;
  const int x0 = text_x_[sx], y0 = text_y_[sy];
  return {area_.x + x0, area_.y + y0, text_x_[sx + kCellWidth] - x0,
          text_y_[sy + Font::kHeight] - y0};
}

}  // namespace platform::window
