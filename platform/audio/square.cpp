#include "platform/audio/square.hpp"

#include <algorithm>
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

// A point on the unit circle, cos and sin of an angle.
struct Turn {
  double c, s;
};

Turn operator*(Turn a, Turn b) {
  return {a.c * b.c - a.s * b.s, a.s * b.c + a.c * b.s};
}

// The angle of `cycles` whole turns (0 to 1), without the C maths library: the speaker would
// otherwise bring the pages of its sine and cosine into every round that makes a sound. The
// angle is reduced in turns, exactly, to a quarter turn and a rest of at most an eighth, where
// the Taylor series below are good to about 1e-16.
Turn turn(double cycles) {
  const int q = static_cast<int>(cycles * 4 + 0.5);
  const double r = (cycles - q * 0.25) * (2 * std::numbers::pi);
  const double r2 = r * r;
  double sn = 1, cs = 1;
  for (int k = 16; k >= 2; k -= 2) {
    sn = 1 - r2 / (k * (k + 1)) * sn;
    cs = 1 - r2 / ((k - 1) * k) * cs;
  }
  sn *= r;
  switch (q & 3) {
    case 0:
      return {cs, sn};
    case 1:
      return {-sn, cs};
    case 2:
      return {-cs, -sn};
    default:
      return {sn, -cs};
  }
}

// The odd harmonics k, k + 2, ... (eight of them, none above `top`) of the square: `at` holds
// the angle k theta of the block's start and `by` k step, the angle of one sample; both move on
// to the next eight, by the turns `at2` and `by2` of two harmonics. Each sine is taken on by
// sin(a + s) = 2 cos s sin a - sin(a - s).
void add_harmonics(double* acc, int n, int k, int top, Turn& at, Turn& by, Turn at2, Turn by2) {
  double weight[kLanes], c[kLanes], prev[kLanes], cur[kLanes];
  for (int j = 0; j < kLanes; ++j, k += 2) {
    weight[j] = k <= top ? 4.0 * kLevel / (std::numbers::pi * k) : 0;
    c[j] = 2 * by.c;
    prev[j] = at.s * by.c - at.c * by.s;
    cur[j] = at.s;
    at = at * at2;
    by = by * by2;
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

// A sample rounded half away from zero (as lround) within the 16-bit range.
int16_t sample(double v) {
  v = std::clamp(v, -32767.0, 32767.0);
  int t = static_cast<int>(v);
  const double rest = v - t;
  if (rest >= 0.5)
    ++t;
  else if (rest <= -0.5)
    --t;
  return static_cast<int16_t>(t);
}

void block(double hz, int rate, double phase, int16_t* out, int n) {
  double acc[kBlock] = {};
  int top = 1;  // the highest odd harmonic below half the rate
  while ((top + 2) * hz < rate / 2.0) top += 2;
  Turn at = turn(phase), by = turn(hz / rate);
  const Turn at2 = at * at, by2 = by * by;
  for (int k = 1; k <= top; k += 2 * kLanes) add_harmonics(acc, n, k, top, at, by, at2, by2);
  for (int i = 0; i < n; ++i) out[i] = sample(acc[i]);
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
    phase -= static_cast<int64_t>(phase);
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
