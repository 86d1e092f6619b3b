#include "platform/audio/square.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::audio {

int timer_divisor(int hz) {
  return hz > kTimerHz ? 0 : kTimerHz / hz;
}

double timer_hz(int divisor) {
  return divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
}

namespace {

// Samples are summed in blocks of this many, so the accumulator lives on the stack (the sound
// thread must not allocate) and the sine recurrence never runs long enough to drift.
constexpr int kBlock = 256;

// Harmonics are summed eight at a time: their recurrences are independent, so the processor
// runs them side by side (the lowest tones carry hundreds).
constexpr int kLanes = 8;

// Adds the odd harmonics k, k + 2, ... (eight of them, none above `top`) of the square at phase
// `theta` and `step` radians a sample, each sine by sin(a + s) = 2 cos s sin a - sin(a - s).
void add_harmonics(double* acc, int n, int k, int top, double theta, double step) {
  double weight[kLanes], c[kLanes], prev[kLanes], cur[kLanes];
  for (int j = 0; j < kLanes; ++j, k += 2) {
    weight[j] = k <= top ? 4.0 * kLevel / (std::numbers::pi * k) : 0;
    c[j] = 2 * std::cos(k * step);
    prev[j] = std::sin(k * (theta - step));
    cur[j] = std::sin(k * theta);
  }
  for (int i = 0; i < n; ++i) {
    double sum = 0;
    for (int j = 0; j < kLanes; ++j) {
      sum += weight[j] * cur[j];
      const double next = c[j] * cur[j] - prev[j];
      prev[j] = cur[j];
      cur[j] = next;
    }
    acc[i] += sum;
  }
}

void block(double hz, int rate, double phase, int16_t* out, int n) {
  double acc[kBlock] = {};
  const double step = 2 * std::numbers::pi * hz / rate;
  const double theta = 2 * std::numbers::pi * phase;
  int top = 1;  // the highest odd harmonic below half the rate
  while ((top + 2) * hz < rate / 2.0) top += 2;
  for (int k = 1; k <= top; k += 2 * kLanes) add_harmonics(acc, n, k, top, theta, step);
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<int16_t>(std::clamp(std::lround(acc[i]), -32767L, 32767L));
}

}  // namespace

double square(double hz, int rate, double phase, int16_t* out, int n) {
  if (hz <= 0 || hz >= rate / 2.0) {
    std::fill(out, out + n, int16_t{0});
    return 0;
  }
  for (int done = 0; done < n; done += kBlock) {
    const int len = std::min(kBlock, n - done);
    block(hz, rate, phase, out + done, len);
    phase += len * hz / rate;
    phase -= std::floor(phase);
  }
  return phase;
}

uint64_t pack(Request r) {
  return static_cast<uint64_t>(r.starts) << 32 | static_cast<uint64_t>(r.on) << 16 | r.divisor;
}

Request unpack(uint64_t word) {
  return {static_cast<uint32_t>(word >> 32), static_cast<uint16_t>(word & 0xFFFF),
          ((word >> 16) & 1) != 0};
}

Request with_tone(Request r, int hz) {
  if (hz < 19) return r;
  const auto divisor = static_cast<uint16_t>(timer_divisor(hz));
  if (r.on && r.divisor == divisor) return r;
  return {r.starts + 1, divisor, true};
}

Request with_off(Request r) {
  r.on = false;
  return r;
}

int pulse_samples(int rate) {
  return (rate + 500) / 1000;
}

void render(Voice& v, Request req, int rate, int16_t* out, int n) {
  if (req.starts != v.starts) {
    v = {req.starts, req.divisor, 0, pulse_samples(rate)};
  }
  const int sounding = req.on ? n : std::min(n, v.owed);
  v.phase = square(timer_hz(v.divisor), rate, v.phase, out, sounding);
  std::fill(out + sounding, out + n, int16_t{0});
  v.owed = std::max(0, v.owed - sounding);
}

bool silent(const Voice& v, Request req) {
  return !req.on && req.starts == v.starts && v.owed == 0;
}

}  // namespace platform::audio
