#pragma once
// Hearing a recording: the pitch of a stretch of samples, and how loud it is.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace test {

// The frequency in hertz from the rising zero crossings (placed between samples by linear
// interpolation), or 0 when fewer than two are found.
inline double pitch(const int16_t* s, int n, int rate) {
  double first = -1, last = -1;
  int cycles = -1;
  for (int i = 1; i < n; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = i - 1 + double(-s[i - 1]) / (s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++cycles;
    }
  }
  return cycles > 0 ? double(cycles) * rate / (last - first) : 0;
}

inline double pitch(const std::vector<int16_t>& s, int rate) {
  return pitch(s.data(), static_cast<int>(s.size()), rate);
}

inline int peak(const int16_t* s, int n) {
  int p = 0;
  for (int i = 0; i < n; ++i) p = std::max(p, std::abs(int{s[i]}));
  return p;
}

inline int peak(const std::vector<int16_t>& s) {
  return peak(s.data(), static_cast<int>(s.size()));
}

// The amplitude of the component at `hz`, through a Hann window (so a tone a few bins away
// does not leak into it).
inline double amplitude_at(const std::vector<int16_t>& s, int rate, double hz) {
  double re = 0, im = 0, gain = 0;
  const double n = static_cast<double>(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
    const double a = 2 * std::numbers::pi * hz * i / rate;
    re += w * s[i] * std::cos(a);
    im += w * s[i] * std::sin(a);
    gain += w;
  }
  return 2 * std::hypot(re, im) / gain;
}

}  // namespace test
