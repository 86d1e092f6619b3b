// A round of play on the largest field: generation, a flood fill that opens almost all of it,
// a cursor step that scrolls, and how many screen cells each kind of step really changes (the
// floor for what a presenter must send).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "game/gorvel.hpp"
#include "platform/cp437.hpp"
#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"

namespace {

struct Rig {
  platform::headless::Machine m;
  platform::headless::MemFiles files;
  platform::Pc pc{m, m, files, "/game/gorvel"};
  game::Gorvel g{pc};
};

std::unique_ptr<Rig> largest(int deel, int mines) {
  auto r = std::make_unique<Rig>();
  auto& g = r->g;
  g.Deel = static_cast<game::int16>(deel);
  g.Eigen = 1;
  g.Nx = 160;
  g.Ny = 120;
  g.Ndx = 72;
  g.Ndy = 56;
  g.Nm = static_cast<game::int16>(mines);
  r->pc.srand(2024);
  g.begin_veld();
  return r;
}

void BM_Generation(benchmark::State& state) {
  const int deel = static_cast<int>(state.range(0));
  auto r = largest(deel, 160 * 120 / deel);
  for (auto _ : state) {
    r->g.begin_veld();
    benchmark::DoNotOptimize(r->g.veld[0][0]);
  }
}
BENCHMARK(BM_Generation)->Arg(8)->Arg(6)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

// Twenty mines: the flood from the start cell opens all but a few dozen cells. The field is
// covered again from a copy before each fill (a 19 KB copy, small beside the fill).
void BM_FloodFill(benchmark::State& state) {
  auto r = largest(8, 20);
  auto& g = r->g;
  g.nieuw_scherm();
  static uint8_t covered[game::kMaxX][game::kMaxY];
  std::memcpy(covered, g.veld, sizeof covered);
  for (auto _ : state) {
    std::memcpy(g.veld, covered, sizeof covered);
    g.nv = 0;
    g.kies();
    benchmark::DoNotOptimize(g.nv);
  }
  state.counters["opened"] = g.nv;
}
BENCHMARK(BM_FloodFill)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

// What beweeg does for a Right step from the window's right edge, without reading the key:
// the old cell plain, the block move, the freed column, the new cursor frame.
void BM_ScrollingStep(benchmark::State& state) {
  auto r = largest(8, 2400);
  auto& g = r->g;
  g.x = 15;
  g.dx = -72;
  g.nieuw_scherm();
  for (auto _ : state) {
    if (g.x == g.Nx - 1) {
      g.x = 15;
      g.dx = -72;
    }
    g.kader(g.x, g.y, 0);
    ++g.x;
    g.kader(g.x, g.y, 1);
  }
}
BENCHMARK(BM_ScrollingStep)->MinTime(0.2)->Unit(benchmark::kNanosecond);

// The screen cells a step changes, and the UTF-8 bytes of their glyphs: the least a presenter
// that sends only changed cells must send, before cursor moves and colour changes.
struct Change {
  int cells = 0, bytes = 0;
};

Change changed(const platform::Screen& before, const platform::Screen& after) {
  Change c;
  char buf[4];
  for (int row = 1; row <= platform::kRows; ++row)
    for (int col = 1; col <= platform::kCols; ++col)
      if (!(before.at(col, row) == after.at(col, row))) {
        ++c.cells;
        c.bytes += platform::utf8_encode(platform::kCp437[after.at(col, row).ch], buf);
      }
  return c;
}

enum Step { kPlain, kColumn, kRow, kPage };

// A field in mid-game: `open` uncovers every cell so that a moved window shows new glyphs
// everywhere; a covered field looks the same after any scroll.
void BM_ChangedCells(benchmark::State& state) {
  const auto step = static_cast<Step>(state.range(0));
  const bool open = state.range(1) != 0;
  auto r = largest(8, 2400);
  auto& g = r->g;
  if (open)
    for (int a = 0; a < 160; ++a)
      for (int b = 0; b < 120; ++b) g.veld[a][b] &= ~game::DICHT;
  const uint8_t scan = step == kPage ? 79 : step == kRow ? 80 : 77;
  g.x = step == kColumn ? 87 : 80;  // 87: the window's right edge when centred
  g.y = step == kRow ? 63 : 60;     // 63: its bottom edge
  g.nieuw_scherm();
  g.score();
  const platform::Screen before = r->pc.screen();
  Change c;
  for (auto _ : state) {
    state.PauseTiming();
    g.x = step == kColumn ? 87 : 80;
    g.y = step == kRow ? 63 : 60;
    g.dx = g.dy = 0;
    g.nieuw_scherm();
    r->m.extended(r->m.clock_ms(), scan);
    state.ResumeTiming();
    g.beweeg();
    state.PauseTiming();
    c = changed(before, r->pc.screen());
    state.ResumeTiming();
  }
  state.counters["cells"] = c.cells;
  state.counters["glyph_bytes"] = c.bytes;
}
BENCHMARK(BM_ChangedCells)
    ->ArgsProduct({{kPlain, kColumn, kRow, kPage}, {0, 1}})
    ->ArgNames({"step", "open"})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
