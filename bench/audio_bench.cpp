// The sound thread's cost: one buffer of the speaker's square wave. The lowest tones carry the
// most harmonics below half the rate and cost the most; a buffer lasts 10.7 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/speaker.hpp"
#include "platform/audio/square.hpp"

namespace {

void BM_SquareBuffer(benchmark::State& state) {
  using platform::audio::SdlSpeaker;
  const double hz = platform::audio::timer_hz(platform::audio::timer_divisor(state.range(0)));
  int16_t buf[SdlSpeaker::kBufferSamples];
  double phase = 0;
  for (auto _ : state) {
    phase = platform::audio::square(hz, SdlSpeaker::kRate, phase, buf, SdlSpeaker::kBufferSamples);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SquareBuffer)->Arg(19)->Arg(100)->Arg(180)->Arg(1620)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// How late a tone comes after the speaker has rested: from the game's call until the sound
// thread hands the tone's first samples to the device (the device's own buffer comes on top),
// with the device woken from its pause, or opened again after it was closed. On the sound
// system SDL picks (SDL_AUDIODRIVER; SDL's disk driver into /dev/null, at a real device's pace,
// where none is named).
void tone_after_rest(benchmark::State& state, bool closed) {
  using platform::audio::SdlSpeaker;
  if (!getenv("SDL_AUDIODRIVER")) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  SdlSpeaker speaker(closed ? 30 : -1);
  if (speaker.wait_open() == 0) {
    state.SkipWithError("no sound device");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    // At rest: paused, or closed.
    while (closed ? speaker.device() != 0 : !speaker.resting())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t before = speaker.played();
    const auto t0 = std::chrono::steady_clock::now();
    speaker.tone(1000);
    while (speaker.played() == before) std::this_thread::yield();
    const double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    speaker.off();
    ms.push_back(took);
    state.SetIterationTime(took / 1000);
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
  state.counters["opened"] = speaker.opened();
}

void BM_ToneAfterPause(benchmark::State& state) {
  tone_after_rest(state, false);
}
void BM_ToneAfterClose(benchmark::State& state) {
  tone_after_rest(state, true);
}
BENCHMARK(BM_ToneAfterPause)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneAfterClose)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
