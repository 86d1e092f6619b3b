#include "platform/web/page.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/audio/square.hpp"
#include "platform/cp437.hpp"
#include "platform/cursor.hpp"
#include "platform/vga_palette.hpp"
#include "platform/web/keys.hpp"

// The page's side of the machine, in web/page.js: `gorvel` there holds the key queue, the
// canvas, the sound and the storage.
EM_JS(int, web_take_keys, (uint8_t * out, int room), { return gorvel.takeKeys(out, room); });
EM_JS(int, web_keys_waiting, (), { return gorvel.keysWaiting(); });
// Resolves when a key arrives (when `key_ends`) or after `ms` (never when negative).
EM_ASYNC_JS(void, web_wait, (double ms, int key_ends), { await gorvel.wait(ms, key_ends); });
EM_JS(void, web_show, (const uint32_t* px, int w, int h, int x, int y, int dw, int dh),
      { gorvel.show(px, w, h, x, y, dw, dh); });
EM_JS(void, web_tone, (double hz), { gorvel.tone(hz); });
EM_JS(int, web_file_read, (const char* path, uint8_t* buf, int cap),
      { return gorvel.fileRead(UTF8ToString(path), buf, cap); });
EM_JS(int, web_file_write, (const char* path, const uint8_t* buf, int n),
      { return gorvel.fileWrite(UTF8ToString(path), buf, n); });

namespace platform::web {

namespace {

// The VGA's 70 frames a second: the attribute blink shows 16 frames and hides 16, the cursor
// toggles every 8.
constexpr int kFramesPerSecond = 70;
constexpr int kCursorFrames = 8;
constexpr int kBlinkFrames = 16;

// The speaker's beep for the bell: timer divisor 1331, half a second's 31/64.
constexpr int kBellHz = 1193182 / 1331;
constexpr int kBellMs = 31 * 1000 / 64;

// The page whose screen the tests read back.
const Page* current = nullptr;

int64_t phase_at(int64_t ms) {
  return ms * kFramesPerSecond / 1000 / kCursorFrames;
}

int64_t phase_start_ms(int64_t phase) {
  const int64_t frame = phase * kCursorFrames;
  return (frame * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
}

// A canvas's pixel: RGBA bytes in memory order.
uint32_t rgba(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

Page::Page(const window::Font& font) : font_(font), start_ms_(emscripten_get_now()) {
  for (int c = 0; c < 16; ++c) colours_[c] = rgba(kVgaRgb[c]);
  current = this;
}

Page::~Page() {
  if (current == this) current = nullptr;
}

void Page::snapshot(uint8_t* out) const {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      *out++ = cells_[r][c].ch;
      *out++ = cells_[r][c].attr;
    }
  *out++ = static_cast<uint8_t>(cursor_col_);
  *out++ = static_cast<uint8_t>(cursor_row_);
  *out++ = line_input_;
  *out = picture_open_;
}

int64_t Page::now_ms() {
  return static_cast<int64_t>(emscripten_get_now() - start_ms_);
}

int64_t Page::calendar_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

void Page::take_keys(KeyQueue& keys) {
  uint8_t got[256];
  const int n = web_take_keys(got, keys.space());
  for (int i = 0; i < n; ++i) keys.push(got[i]);
}

void Page::poll(KeyQueue& keys) {
  take_keys(keys);
  tend(now_ms());
}

void Page::wait(KeyQueue& keys, int64_t until_ms) {
  for (;;) {
    take_keys(keys);
    if (!keys.empty()) return;
    const int64_t now = now_ms();
    if (until_ms >= 0 && now >= until_ms) return;
    tend(now);
    idle(now, until_ms, true);
  }
}

void Page::sleep(KeyQueue& keys, int ms) {
  const int64_t end = now_ms() + ms;
  for (;;) {
    take_keys(keys);
    const int64_t now = now_ms();
    tend(now);
    if (now >= end) return;
    idle(now, end, false);
  }
}

int64_t Page::next_change(int64_t now) const {
  int64_t t = -1;
  auto sooner = [&t](int64_t at) {
    if (at >= 0 && (t < 0 || at < t)) t = at;
  };
  sooner(beep_end_ms_);
  if (!picture_open_ && cells_current_) {
    const int64_t phase = phase_at(now);
    if (cursor_shows_) sooner(phase_start_ms(phase + 1));
    // Blinking changes every other phase of the cursor's.
    if (blinks_) sooner(phase_start_ms(phase + (phase % 2 ? 1 : 2)));
  }
  return t;
}

void Page::idle(int64_t now, int64_t until_ms, bool key_ends) {
  int64_t t = next_change(now);
  if (until_ms >= 0 && (t < 0 || until_ms < t)) t = until_ms;
  if (t >= 0 && t <= now) return;
  // A key that cannot go into a full keyboard buffer does not end a wait: time does.
  const bool wake_on_key = key_ends && web_keys_waiting() == 0;
  web_wait(t < 0 ? -1.0 : static_cast<double>(t - now), wake_on_key);
}

void Page::tend(int64_t now) {
  if (beep_end_ms_ >= 0 && now >= beep_end_ms_) {
    beep_end_ms_ = -1;
    if (bell_) bell_->off();
  }
  if (!picture_open_ && cells_current_ && phase_at(now) != phase_drawn_) draw_text();
}

void Page::present(const Screen& screen, const ShowState& state) {
  if (cells_current_ && &screen == screen_seen_ && screen.version() == version_seen_ &&
      screen.cursor_x() == cursor_col_ && screen.cursor_y() == cursor_row_ &&
      state.line_input == line_input_)
    return;
  screen_seen_ = &screen;
  version_seen_ = screen.version();
  cursor_col_ = screen.cursor_x();
  cursor_row_ = screen.cursor_y();
  line_input_ = state.line_input;
  cursor_ink_ = cursor_ink(screen, state);
  cursor_shows_ = cursor_ink_ >= 0;
  blinks_ = false;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Cell cell = screen.at(c + 1, r + 1);
      cells_[r][c] = cell;
      if ((cell.attr & kBlink) && (cell.attr & 0x0F) != ((cell.attr >> 4) & 7))
        for (int y = 0; y < window::Font::kHeight && !blinks_; ++y)
          blinks_ = window::cell_row(font_, cell.ch, y);
    }
  cells_current_ = true;
  if (!picture_open_) draw_text();
}

void Page::draw_text() {
  const int64_t phase = phase_at(now_ms());
  const bool blink_on = (phase / (kBlinkFrames / kCursorFrames)) % 2 == 0;
  const bool cursor_on = phase % 2 == 0;

  for (int r = 0; r < kRows; ++r) {
    int left = kCols, right = -1;
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = cells_[r][c];
      window::Look look;
      look.ch = cell.ch;
      look.bg = (cell.attr >> 4) & 7;
      look.fg = (cell.attr & kBlink) && !blink_on ? look.bg : cell.attr & 0x0F;
      if (cursor_on && cursor_shows_ && c + 1 == cursor_col_ && r + 1 == cursor_row_)
        look.cursor = static_cast<int8_t>(cursor_ink_);
      if (shown_valid_ && look == shown_[r][c]) continue;
      shown_[r][c] = look;
      // The canvas is the VGA's own 720 x 400: one pixel of it for each of the cell's.
      for (int y = 0; y < window::Font::kHeight; ++y) {
        const bool cursor =
            look.cursor >= 0 && y >= window::kCursorTop && y <= window::kCursorBottom;
        const uint16_t bits = cursor ? 0x1FF : window::cell_row(font_, look.ch, y);
        const uint32_t ink = colours_[(cursor ? look.cursor : look.fg) & 15];
        const uint32_t paper = colours_[look.bg & 15];
        uint32_t* out = &text_px_[r * window::Font::kHeight + y][c * window::kCellWidth];
        for (int x = 0; x < window::kCellWidth; ++x) out[x] = bits & (0x100 >> x) ? ink : paper;
      }
      left = std::min(left, c);
      right = c;
    }
    // Each row's change goes to the page on its own: an animation's few cells, spread over the
    // screen, are a few small pieces, not the whole screen.
    if (right >= 0)
      web_show(&text_px_[0][0], window::kTextWidth, window::kTextHeight, left * window::kCellWidth,
               r * window::Font::kHeight, (right - left + 1) * window::kCellWidth,
               window::Font::kHeight);
  }
  shown_valid_ = true;
  phase_drawn_ = phase;
}

bool Page::open_picture() {
  picture_open_ = true;
  return true;
}

void Page::show_picture(const Frame& frame) {
  if (!picture_open_) return;
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x) picture_px_[y][x] = colours_[frame.px[y][x] & 15];
  web_show(&picture_px_[0][0], Frame::kWidth, Frame::kHeight, 0, 0, Frame::kWidth, Frame::kHeight);
}

void Page::close_picture() {
  picture_open_ = false;
  // The text screen comes back blank, and the game draws it anew.
  cells_current_ = false;
  shown_valid_ = false;
  for (auto& row : text_px_) std::fill(std::begin(row), std::end(row), colours_[0]);
  web_show(&text_px_[0][0], window::kTextWidth, window::kTextHeight, 0, 0, window::kTextWidth,
           window::kTextHeight);
}

void Page::bell() {
  if (!bell_) return;
  bell_->tone(kBellHz);
  beep_end_ms_ = now_ms() + kBellMs;
}

void Page::close() {
  if (beep_end_ms_ >= 0 && bell_) bell_->off();
  beep_end_ms_ = -1;
  web_tone(0);
}

void Page::tone(int hz) {
  // The PC's timer divides its clock by a whole number: that is the tone the speaker gave.
  web_tone(hz > 0 ? audio::timer_hz(audio::timer_divisor(hz)) : 0);
}

void Page::off() {
  web_tone(0);
}

int Page::read(const char* path, uint8_t* buf, int cap) {
  return web_file_read(path, buf, cap);
}

bool Page::update(const char* path, uint8_t* buf, int cap, Change& change) {
  // The page runs the game on one thread and the storage's writes are whole: nothing else can
  // come between this read and this write.
  const int n = web_file_read(path, buf, cap);
  if (n == kUnreadable) return false;
  const int len = change.make(buf, n, cap);
  if (len < 0) return true;
  return web_file_write(path, buf, len) != 0;
}

}  // namespace platform::web

// The page's keys give characters as Unicode: the byte of code page 437 that shows each.
extern "C" EMSCRIPTEN_KEEPALIVE int web_cp437(int code_point) {
  return platform::cp437_from_unicode(static_cast<char32_t>(code_point));
}

// A keydown's `code` and `key` as the page writes them for `web_key`, in UTF-8.
namespace {
char key_text[2][64];
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_text() {
  return &key_text[0][0];
}

// The codes of the keydown in `key_text` for the page: -1 when the key is not the game's, -2 for
// Alt+Enter, else their count with the codes in the bytes above it. `mods`: 1 Shift, 2 Ctrl,
// 4 Alt, 8 AltGraph.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key(int mods) {
  key_text[0][sizeof key_text[0] - 1] = key_text[1][sizeof key_text[1] - 1] = '\0';
  const platform::web::KeyCodes k =
      platform::web::decode({key_text[0], key_text[1], (mods & 1) != 0, (mods & 2) != 0,
                             (mods & 4) != 0, (mods & 8) != 0});
  if (!k.taken) return -1;
  if (k.fullscreen) return -2;
  int packed = k.n;
  for (int i = 0; i < k.n; ++i) packed |= k.bytes[i] << (8 * (i + 1));
  return packed;
}

// For the page's tests: the screen as last shown, each cell's byte and attribute row by row,
// then the cursor's column and row, whether a line is typed and whether the picture is open.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_screen() {
  static uint8_t out[platform::kRows * platform::kCols * 2 + 4];
  if (!platform::web::current) return nullptr;
  platform::web::current->snapshot(out);
  return out;
}
