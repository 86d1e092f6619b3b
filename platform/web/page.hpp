#pragma once
// The machine of the web page: the text screen drawn as the VGA drew it into the pixels of a
// canvas, keys from the page's keyboard events, the speaker through Web Audio, files in the
// browser's storage. The game's blocking calls become waits of the browser's event loop.

#include <cstdint>

#include "platform/machine.hpp"
#include "platform/window/font.hpp"
#include "platform/window/painter.hpp"
#include "platform/window/presenter.hpp"

namespace platform::web {

class Page : public Backend, public Speaker, public Files {
 public:
  // `font` must outlive the page; `bell` is the speaker's voice for the bell.
  explicit Page(const window::Font& font);
  ~Page() override;
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  void set_bell(Speaker* bell) { bell_ = bell; }

  // Backend
  int64_t now_ms() override;
  int64_t calendar_seconds() override;
  void poll(KeyQueue& keys) override;
  void wait(KeyQueue& keys, int64_t until_ms) override;
  void sleep(KeyQueue& keys, int ms) override;
  void present(const Screen& screen, const ShowState& state) override;
  bool open_picture() override;
  void show_picture(const Frame& frame) override;
  void close_picture() override;
  void bell() override;
  void close() override;

  // Speaker
  void tone(int hz) override;
  void off() override;

  // Files: each file is one entry of the browser's storage, named by its path (the score
  // lists by their file names).
  int read(const char* path, uint8_t* buf, int cap) override;
  bool update(const char* path, uint8_t* buf, int cap, Change& change) override;

  // The screen as last shown: each cell's byte and attribute, row by row, then the cursor's
  // column and row, line input and the picture being open (kRows * kCols * 2 + 4 bytes).
  void snapshot(uint8_t* out) const;

  // What the page next puts on its view: the pixels, their size, and the rectangles changed
  // since it last took them, at most one a row of cells. Taking them forgets them; the page
  // copies them at once.
  struct Changes {
    const uint32_t* px;
    int32_t w, h, n;
    window::Rect rects[kRows];
  };
  const Changes& take_changes();
  // Blinking, the cursor and the bell's end, while the game waits: redrawn here without
  // waking the game. Returns the milliseconds to the next such change, -1 for none.
  int tend_waiting();

 private:
  void take_keys(KeyQueue& keys);
  void tend(int64_t now);
  int64_t next_change(int64_t now) const;
  void idle(int64_t now, int64_t until_ms, bool key_ends);
  void draw_text();
  void changed(const uint32_t* px, int w, int h, const window::Rect& r);

  Speaker* bell_ = nullptr;
  double start_ms_;
  int64_t beep_end_ms_ = -1;

  // What changed on the text screen and how the cells look, as in the window; drawn one for one
  // into the canvas, which the page scales.
  window::Presenter presenter_;
  window::Painter painter_{window::Scaling::kNative};
  bool picture_open_ = false;

  // The canvas's pixels, RGBA: the 720 x 400 text screen, or the 640 x 480 picture.
  uint32_t text_px_[window::kTextHeight][window::kTextWidth] = {};
  uint32_t picture_px_[Frame::kHeight][Frame::kWidth] = {};
  uint32_t colours_[16] = {};

  // What changed since the page last took it, row by row of cells; `w` 0 in a row unchanged.
  Changes changes_ = {};
  window::Rect pending_[kRows] = {};
  const uint32_t* pending_px_ = nullptr;
  int pending_w_ = 0, pending_h_ = 0;
  bool frame_asked_ = false;
};

}  // namespace platform::web
