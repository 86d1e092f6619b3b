#include "platform/web/page.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/audio/square.hpp"
#include "platform/vga_palette.hpp"

// The page's side of the machine, in web/game.js: `gorvelMachine` there holds the key queue and
// the view, and reaches the page's sound and storage.
EM_JS(int, web_take_keys, (uint8_t * out, int room), { return gorvelMachine.takeKeys(out, room); });
EM_JS(int, web_keys_waiting, (), { return gorvelMachine.keysWaiting(); });
// Returns when a key arrives (when `key_ends`) or after `ms` (never when negative). Meanwhile
// the page calls `web_tend` when the screen's blinking next changes, `tend_ms` from now (never
// when negative), and again as that says. The page wakes the game by a plain call, without the
// promises an async function would take.
EM_JS(void, web_wait, (double ms, int key_ends, double tend_ms), {
  Asyncify.handleSleep(function(wake) { gorvelMachine.wait(ms, key_ends, tend_ms, wake); });
});
// Something changed on the screen: once the game's turn is over, the page takes the changes.
EM_JS(void, web_changed, (), { gorvelMachine.changed(); });
EM_JS(void, web_tone, (double hz), { gorvelMachine.tone(hz); });
EM_JS(int, web_file_read, (const char* path, uint8_t* buf, int cap),
      { return gorvelMachine.fileRead(UTF8ToString(path), buf, cap); });
// Returns once the page has stored the file: 1 when it is stored, 0 when it could not be.
EM_JS(int, web_file_write, (const char* path, const uint8_t* buf, int n), {
  return Asyncify.handleSleep(
      function(wake) { gorvelMachine.fileWrite(UTF8ToString(path), buf, n, wake); });
});

namespace platform::web {

namespace {

// The speaker's beep for the bell: timer divisor 1331, half a second's 31/64.
constexpr int kBellHz = 1193182 / 1331;
constexpr int kBellMs = 31 * 1000 / 64;

// The page whose screen the tests read back.
Page* current = nullptr;

// A canvas's pixel: RGBA bytes in memory order.
uint32_t rgba(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

Page::Page(const window::Font& font) : start_ms_(emscripten_get_now()), presenter_(font) {
  for (int c = 0; c < 16; ++c) colours_[c] = rgba(kVgaRgb[c]);
  painter_.target(&text_px_[0][0], window::kTextWidth * 4, window::kTextWidth, window::kTextHeight,
                  colours_);
  current = this;
}

Page::~Page() {
  if (current == this) current = nullptr;
}

void Page::snapshot(uint8_t* out) const {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      *out++ = presenter_.cell(c, r).ch;
      *out++ = presenter_.cell(c, r).attr;
    }
  *out++ = static_cast<uint8_t>(presenter_.cursor_col());
  *out++ = static_cast<uint8_t>(presenter_.cursor_row());
  *out++ = presenter_.line_input();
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
  if (!picture_open_) sooner(presenter_.next_change(now));
  return t;
}

void Page::idle(int64_t now, int64_t until_ms, bool key_ends) {
  if (until_ms >= 0 && until_ms <= now) return;
  // The game sleeps until its own time or a key: blinking and the bell's end are the page's
  // to tend meanwhile, so a blinking cursor does not wake the game each time it turns.
  const int64_t t = next_change(now);
  // A key that cannot go into a full keyboard buffer does not end a wait: time does.
  const bool wake_on_key = key_ends && web_keys_waiting() == 0;
  web_wait(until_ms < 0 ? -1.0 : static_cast<double>(until_ms - now), wake_on_key,
           t < 0 ? -1.0 : static_cast<double>(t > now ? t - now : 0));
}

int Page::tend_waiting() {
  const int64_t now = now_ms();
  tend(now);
  const int64_t t = next_change(now);
  return t < 0 ? -1 : static_cast<int>(t > now ? t - now : 0);
}

void Page::changed(const uint32_t* px, int w, int h, const window::Rect& r) {
  if (px != pending_px_) {
    // Another picture: what was pending of the last one is gone with it.
    for (auto& p : pending_) p.w = 0;
    pending_px_ = px;
    pending_w_ = w;
    pending_h_ = h;
  }
  window::Rect& p = pending_[std::min(r.y / window::Font::kHeight, kRows - 1)];
  if (p.w == 0) {
    p = r;
  } else {
    const int x0 = std::min(p.x, r.x), y0 = std::min(p.y, r.y);
    const int x1 = std::max(p.x + p.w, r.x + r.w), y1 = std::max(p.y + p.h, r.y + r.h);
    p = {x0, y0, x1 - x0, y1 - y0};
  }
  if (!frame_asked_) {
    frame_asked_ = true;
    web_changed();
  }
}

const Page::Changes& Page::take_changes() {
  changes_.px = pending_px_;
  changes_.w = pending_w_;
  changes_.h = pending_h_;
  changes_.n = 0;
  for (auto& p : pending_)
    if (p.w > 0) {
      changes_.rects[changes_.n++] = p;
      p.w = 0;
    }
  frame_asked_ = false;
  return changes_;
}

void Page::tend(int64_t now) {
  if (beep_end_ms_ >= 0 && now >= beep_end_ms_) {
    beep_end_ms_ = -1;
    if (bell_) bell_->off();
  }
  // A new phase of blinking changes nothing where nothing blinks and no cursor shows: the
  // cells are not compared again for it.
  if (!picture_open_ && presenter_.due(now) && presenter_.next_change(now) >= 0) draw_text();
}

void Page::present(const Screen& screen, const ShowState& state) {
  if (presenter_.take(screen, state) && !picture_open_) draw_text();
}

void Page::draw_text() {
  window::Rect rows[kRows];
  const int n = presenter_.draw(now_ms(), painter_, rows);
  // Each row's change goes to the page on its own: an animation's few cells, spread over the
  // screen, are a few small pieces, not the whole screen.
  for (int k = 0; k < n; ++k)
    changed(&text_px_[0][0], window::kTextWidth, window::kTextHeight, rows[k]);
}

bool Page::open_picture() {
  picture_open_ = true;
  return true;
}

void Page::show_picture(const Frame& frame) {
  if (!picture_open_) return;
  for (int y = 0; y < Frame::kHeight; ++y)
    for (int x = 0; x < Frame::kWidth; ++x) picture_px_[y][x] = colours_[frame.px[y][x] & 15];
  changed(&picture_px_[0][0], Frame::kWidth, Frame::kHeight, {0, 0, Frame::kWidth, Frame::kHeight});
}

void Page::close_picture() {
  picture_open_ = false;
  // The text screen comes back blank, and the game draws it anew.
  presenter_.forget();
  for (auto& row : text_px_) std::fill(std::begin(row), std::end(row), colours_[0]);
  for (int r = 0; r < kRows; ++r)
    changed(&text_px_[0][0], window::kTextWidth, window::kTextHeight,
            {0, r * window::Font::kHeight, window::kTextWidth, window::kTextHeight / kRows});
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
  // The storage's writes are whole, and the page stores this one only over the content read
  // here: a list loaded on the page meanwhile makes it fail rather than be lost.
  const int n = web_file_read(path, buf, cap);
  if (n == kUnreadable) return false;
  const int len = change.make(buf, n, cap);
  if (len < 0) return true;
  return web_file_write(path, buf, len) != 0;
}

}  // namespace platform::web

// For the page's view: what changed on the screen since it last took them, as Page::Changes
// lays it out (pixels, width, height, count, then x, y, w, h of each rectangle).
extern "C" EMSCRIPTEN_KEEPALIVE const platform::web::Page::Changes* web_take_changes() {
  return platform::web::current ? &platform::web::current->take_changes() : nullptr;
}

// While the game waits: the screen's blinking and the bell's end tended; the milliseconds to
// the next such change, -1 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int web_tend() {
  return platform::web::current ? platform::web::current->tend_waiting() : -1;
}

// For the page's tests: the screen as last shown, each cell's byte and attribute row by row,
// then the cursor's column and row, whether a line is typed and whether the picture is open.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* web_screen() {
  static uint8_t out[platform::kRows * platform::kCols * 2 + 4];
  if (!platform::web::current) return nullptr;
  platform::web::current->snapshot(out);
  return out;
}
