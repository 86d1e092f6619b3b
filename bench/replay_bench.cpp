// Recording and playing back a busy ten-minute game: the CPU the recording adds to playing it,
// the bytes it takes a minute, and the time a check of it takes (the goal is 50 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "game/gorvel.hpp"
#include "platform/headless/machine.hpp"
#include "platform/pc.hpp"
#include "start/replay.hpp"

namespace {

constexpr int64_t kMinutes = 10;

// A practice field of 40 x 30 (610 seconds on its clock), the cursor walked about three times a
// second with a flag now and then, a look at the picture every two minutes, Esc at the end.
void script(platform::headless::Machine& m) {
  m.calendar = 1'700'000'000;
  m.key(100, 'x');
  m.key(200, '2');
  m.line(300, "40");
  m.line(400, "30");
  m.key(500, 13);
  m.key(600, 13);
  uint32_t r = 1;
  const uint8_t steps[] = {72, 80, 75, 77};
  for (int64_t t = 1000; t < kMinutes * 60'000; t += 333) {
    r = r * 1103515245u + 12345u;
    if (t % 120'000 < 333) {
      m.key(t, 9);
      m.key(t + 200, 'x');
    } else if ((r >> 16) % 13 == 0) {
      m.key(t, ' ');
    } else {
      m.extended(t, steps[(r >> 16) % 4]);
    }
  }
  m.key(kMinutes * 60'000, 27);
}

// The game played once, recorded or not; its recording's text.
std::string play(bool recorded) {
  static std::vector<platform::replay::Recorder::Event> events(1 << 18);
  static std::vector<uint8_t> store(1 << 16);
  std::string dir = (std::filesystem::temp_directory_path() / "gorvel-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return "";
  platform::headless::Machine m;
  platform::headless::MemFiles disk;
  script(m);
  std::unique_ptr<start::Recording> rec;
  if (recorded)
    rec = std::make_unique<start::Recording>(std::span(events), std::span(store), dir.c_str(),
                                             "bench");
  auto pc = std::make_unique<platform::Pc>(m, m, rec ? rec->files(disk) : disk, "/game/gorvel");
  auto g = std::make_unique<game::Gorvel>(*pc);
  if (rec) rec->attach(*pc, *g);
  int status = 0;
  try {
    g->main();
  } catch (const platform::Exit& e) {
    status = e.status;
  }
  std::string text;
  if (rec) {
    rec->finish(status, 0, pc->screen());
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
    }
  }
  std::filesystem::remove_all(dir);
  return text;
}

// Arg 0: the game unrecorded; 1: recorded (and its file written at the end).
void BM_PlayTenMinutes(benchmark::State& state) {
  std::string text;
  for (auto _ : state) text = play(state.range(0) != 0);
  if (state.range(0)) {
    state.counters["bytes_per_minute"] = static_cast<double>(text.size()) / kMinutes;
    state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  }
}
BENCHMARK(BM_PlayTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

// Reading the recording and playing it back on the headless machine, as --check does.
void BM_CheckTenMinutes(benchmark::State& state) {
  const std::string text = play(true);
  for (auto _ : state) {
    start::Playback p;
    std::string error;
    if (!p.load_text(text, error)) state.SkipWithError(error.c_str());
    const start::Outcome out = p.run(nullptr, nullptr, "/game/gorvel", 0);
    if (out.status != 0) state.SkipWithError(out.line.c_str());
  }
}
BENCHMARK(BM_CheckTenMinutes)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
