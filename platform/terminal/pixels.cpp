/*
 * Turns a frame into the escape sequences of a sixel or kitty image with libchafa. Detection asks
 * libchafa's terminal database which of the two the environment's terminal takes. Encoding first
 * picks a 4 : 3 size in whole cells, then scales the frame to exactly that many pixels, and has a
 * canvas of the same size print them. The canvas, its configuration and the terminal info are
 * created and released within each call.
 */
#include "platform/terminal/pixels.hpp"

#include <chafa.h>

#include <algorithm>
#include <vector>

#include "platform/vga_palette.hpp"

namespace platform::terminal {

namespace {

// The term info libchafa finds for `envp`, or for the process's environment when it is null.
ChafaTermInfo* term_info(char** envp) {
  // The caller owns the reference returned on either path and must unref it; the environment copy
  // below can go as soon as detection is done.
  if (envp) return chafa_term_db_detect(chafa_term_db_get_default(), envp);
  gchar** env = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), env);
  g_strfreev(env);
  return info;
}

// The frame as RGBA pixels, `w` x `h`, each taking the frame pixel it falls on.
std::vector<uint8_t> scaled_rgba(const Frame& frame, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  uint8_t* p = out.data();
  for (int y = 0; y < h; ++y) {
    // Multiplying before dividing spreads the frame over the whole height: with `h` twice
    // `kHeight`, rows 0 and 1 both read frame row 0. As `y` < `h`, the index stays inside the
    // frame.
    const uint8_t* row = frame.px[static_cast<int64_t>(y) * Frame::kHeight / h];
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = kVgaRgb[row[static_cast<int64_t>(x) * Frame::kWidth / w] & 15];
      *p++ = static_cast<uint8_t>(rgb >> 16);
      *p++ = static_cast<uint8_t>(rgb >> 8);
      *p++ = static_cast<uint8_t>(rgb);
      *p++ = 0xFF;
    }
  }
  return out;
}

}  // namespace

PixelMode detect_pixel_mode(char** envp) {
  ChafaTermInfo* info = term_info(envp);
  PixelMode mode = PixelMode::kNone;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    mode = PixelMode::kKitty;
  else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    mode = PixelMode::kSixel;
  chafa_term_info_unref(info);
  return mode;
}

PixelPicture encode_pixels(const Frame& frame, PixelMode mode, int cols, int rows, int cell_w,
                           int cell_h, char** envp) {
  PixelPicture pic;
  if (mode == PixelMode::kNone || cols < 1 || rows < 1 || cell_w < 1 || cell_h < 1) return pic;
  // The largest 4 : 3 size that fits, rounded to whole cells along its shorter side.
  const int64_t room_w = int64_t{cols} * cell_w, room_h = int64_t{rows} * cell_h;
  pic.cols = cols;
  pic.rows = rows;
  // Compares the room's shape with 4 : 3 without fractions. For 80 x 24 cells of 8 x 16 the room
  // is 640 x 384: 1920 > 1536, so height is the limit and the width becomes (512 + 4) / 8 = 64
  // columns. With 40 rows, 1920 <= 2560 and the height becomes (480 + 8) / 16 = 30 rows. The clamp
  // keeps at least one cell and never exceeds the room.
  if (room_w * 3 <= room_h * 4)
    pic.rows =
        static_cast<int>(std::clamp<int64_t>((room_w * 3 / 4 + cell_h / 2) / cell_h, 1, rows));
  else
    pic.cols =
        static_cast<int>(std::clamp<int64_t>((room_h * 4 / 3 + cell_w / 2) / cell_w, 1, cols));
  const int pw = pic.cols * cell_w, ph = pic.rows * cell_h;

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(
      config, mode == PixelMode::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_geometry(config, pic.cols, pic.rows);
  chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  const std::vector<uint8_t> rgba = scaled_rgba(frame, pw, ph);
  // The last argument is the row stride in bytes, four per pixel with no padding, as `scaled_rgba`
  // lays them out.
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), pw, ph, pw * 4);
  ChafaTermInfo* info = term_info(envp);
  GString* out = chafa_canvas_print(canvas, info);
  pic.bytes.assign(out->str, out->len);
  g_string_free(out, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return pic;
}

}  // namespace platform::terminal
