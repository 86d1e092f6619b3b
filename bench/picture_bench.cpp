// The overview picture of the largest field: drawing it into the frame, and presenting it in a
// terminal as half-blocks (through ncurses) and as sixel and kitty images (through libchafa).
// Each presenting benchmark reports the bytes one full picture sends to the terminal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal/blocks.hpp"
#include "platform/terminal/picture.hpp"
#include "platform/terminal/pixels.hpp"
#include "tests/rig.hpp"

// After the game's headers: curses defines getch and others as macros.
#define NCURSES_NOMACROS
#include <curses.h>

namespace {

using platform::Frame;

std::unique_ptr<test::Rig> largest_field() {
  auto r = test::make_rig();
  r->g.Nx = 160;
  r->g.Ny = 120;
  for (int i = 0; i < 160; ++i)
    for (int j = 0; j < 120; ++j)
      r->g.veld[i][j] = static_cast<uint8_t>((i * 7 + j * 3) % 5 == 0 ? 0 : game::DICHT);
  r->g.dx = 10;
  r->g.dy = -5;
  return r;
}

Frame largest_picture() {
  auto r = largest_field();
  r->m.key(1000, ' ');
  r->g.overzicht();
  return r->m.last_picture;
}

// The whole picture: open the graphics screen, 19,200 squares, the marker, the key, text mode.
void BM_DrawLargestField(benchmark::State& state) {
  auto r = largest_field();
  for (auto _ : state) {
    r->m.key(r->m.clock_ms(), ' ');
    r->g.overzicht();
    benchmark::DoNotOptimize(r->pc.frame().px[0][0]);
  }
}
BENCHMARK(BM_DrawLargestField)->Unit(benchmark::kMicrosecond);

void BM_SampleBlocks(benchmark::State& state) {
  const Frame f = largest_picture();
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::terminal::sample_blocks(f, cols, rows, 2));
}
BENCHMARK(BM_SampleBlocks)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMicrosecond);

// The block picture sent through ncurses to a file, each time in full (as when it opens).
void BM_PresentBlocks(benchmark::State& state) {
  const Frame f = largest_picture();
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  setenv("GORVEL_PICTURE", "blocks", 1);
  setenv("COLUMNS", std::to_string(cols).c_str(), 1);
  setenv("LINES", std::to_string(rows).c_str(), 1);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  SCREEN* screen = newterm("xterm-256color", out, in);
  if (!screen) {
    state.SkipWithError("no xterm-256color terminfo");
    return;
  }
  start_color();
  platform::terminal::Ink inks[16];
  for (int k = 0; k < 16; ++k) inks[k] = platform::terminal::ink_for(k, COLORS);
  platform::terminal::Picture pic(inks, true, "");  // no pixel encoder: blocks only
  long sent = 0;
  for (auto _ : state) {
    const long before = std::ftell(out);
    pic.show(f, LINES, COLS);
    pic.close();
    std::fflush(out);
    sent = std::ftell(out) - before;
  }
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  state.counters["bytes"] = static_cast<double>(sent);
}
BENCHMARK(BM_PresentBlocks)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMicrosecond);

// A sixel or kitty image for a terminal of cols x rows cells of 10 x 20 pixels.
void encode(benchmark::State& state, platform::terminal::PixelMode mode, const char* term) {
  const Frame f = largest_picture();
  const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  char* env[] = {const_cast<char*>(term), nullptr};
  size_t sent = 0;
  for (auto _ : state) {
    auto pic = platform::terminal::encode_pixels(f, mode, cols, rows - 1, 10, 20, env);
    sent = pic.bytes.size();
    benchmark::DoNotOptimize(pic.bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(sent);
}
void BM_EncodeSixel(benchmark::State& state) {
  encode(state, platform::terminal::PixelMode::kSixel, "TERM=mlterm");
}
void BM_EncodeKitty(benchmark::State& state) {
  encode(state, platform::terminal::PixelMode::kKitty, "TERM=xterm-kitty");
}
BENCHMARK(BM_EncodeSixel)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeKitty)->Args({80, 25})->Args({240, 67})->Unit(benchmark::kMillisecond);

}  // namespace
