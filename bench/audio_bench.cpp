// The sound thread's cost: one buffer of the speaker's square wave. The lowest tones carry the
// most harmonics below half the rate and cost the most; a buffer lasts 10.7 ms.

#include <benchmark/benchmark.h>

#include <cstdint>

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
