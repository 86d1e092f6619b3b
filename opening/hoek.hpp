#pragma once

// Sine and cosine in double precision without the C maths library, so the terminal program need
// not load it for the title's ring alone. The method is the classic one: reduce the argument by a
// multiple of pi/2 held in parts (Cody-Waite), so the remainder keeps its full precision even near
// the zeros of sine and cosine, then evaluate a minimax polynomial on [-pi/4, pi/4]. Both results
// are within one ulp of the exact value for |x| up to about 1.6e6, enough for any angle in the
// game; larger arguments are not catered for.

#include <cstdint>

namespace game::hoek {

namespace detail {

// The upper 32 bits of a double: sign, exponent and the top of the mantissa. (The compilers'
// own bit cast: the web page's standard library has no std::bit_cast.)
constexpr std::uint32_t hoog(double x) {
  return static_cast<std::uint32_t>(__builtin_bit_cast(std::uint64_t, x) >> 32);
}

constexpr int exponent(double x) {
  return static_cast<int>((hoog(x) >> 20) & 0x7ff);
}

// sin(x + y) for |x| <= pi/4, where y is the tail of the reduced argument (0 when there is none).
// The polynomial x + x^3 (S1 + x^2 S2 + ... ) is a minimax fit with an error below 2^-58.
constexpr double kern_sin(double x, double y, bool met_staart) {
  constexpr double S1 = -1.66666666666666324348e-01;
  constexpr double S2 = 8.33333333332248946124e-03;
  constexpr double S3 = -1.98412698298579493134e-04;
  constexpr double S4 = 2.75573137070700676789e-06;
  constexpr double S5 = -2.50507602534068634195e-08;
  constexpr double S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (!met_staart) return x + v * (S1 + z * r);
  // The tail enters through the derivative: sin(x + y) ~ sin(x) + y cos(x), cos(x) ~ 1 - x^2/2.
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4. 1 - x^2/2 is formed in two parts so that its rounding error is
// added back, which keeps the result within an ulp where it lies just below one.
constexpr double kern_cos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02;
  constexpr double C2 = -1.38888888888741095749e-03;
  constexpr double C3 = 2.48015872894767294178e-05;
  constexpr double C4 = -2.75573143513906633035e-07;
  constexpr double C5 = 2.08757232129817482790e-09;
  constexpr double C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w2 = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w2 * w2 * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n pi/2 + (y0 + y1) with |y0 + y1| <= about pi/4; returns n. pi/2 is split into a head of
// 33 bits and tails, so n times the head is exact and the cancellation in x - n * head loses
// nothing. A second and third tail are used only when that cancellation was deep, as it is for
// x close to a multiple of pi/2.
constexpr int herleid(double x, double& y0, double& y1) {
  constexpr double invpio2 = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00;
  constexpr double pio2_1t = 6.07710050650619224932e-11;
  constexpr double pio2_2 = 6.07710050630396597660e-11;
  constexpr double pio2_2t = 2.02226624879595063154e-21;
  constexpr double pio2_3 = 2.02226624871116645580e-21;
  constexpr double pio2_3t = 8.47842766036889956997e-32;

  const double q = x * invpio2;
  const int n = static_cast<int>(q < 0 ? q - 0.5 : q + 0.5);
  const double fn = n;
  double r = x - fn * pio2_1;
  double w = fn * pio2_1t;
  y0 = r - w;
  const int j = exponent(x);
  if (j - exponent(y0) > 16) {
    double t = r;
    w = fn * pio2_2;
    r = t - w;
    w = fn * pio2_2t - ((t - r) - w);
    y0 = r - w;
    if (j - exponent(y0) > 49) {
      t = r;
      w = fn * pio2_3;
      r = t - w;
      w = fn * pio2_3t - ((t - r) - w);
      y0 = r - w;
    }
  }
  y1 = (r - y0) - w;
  return n;
}

constexpr bool klein(double x, std::uint32_t grens) {
  return (hoog(x) & 0x7fffffff) < grens;
}

constexpr std::uint32_t kPiKwart = 0x3fe921fb;  // |x| below this (about pi/4) needs no reduction
constexpr std::uint32_t kMin27 = 0x3e400000;    // |x| below 2^-27: sin x = x, cos x = 1 in doubles

}  // namespace detail

constexpr double sinus(double x) {
  using namespace detail;
  if (klein(x, kPiKwart + 1)) return klein(x, kMin27) ? x : kern_sin(x, 0.0, false);
  double y0 = 0, y1 = 0;
  switch (herleid(x, y0, y1) & 3) {
    case 0:
      return kern_sin(y0, y1, true);
    case 1:
      return kern_cos(y0, y1);
    case 2:
      return -kern_sin(y0, y1, true);
    default:
      return -kern_cos(y0, y1);
  }
}

constexpr double cosinus(double x) {
  using namespace detail;
  if (klein(x, kPiKwart + 1)) return klein(x, kMin27) ? 1.0 : kern_cos(x, 0.0);
  double y0 = 0, y1 = 0;
  switch (herleid(x, y0, y1) & 3) {
    case 0:
      return kern_cos(y0, y1);
    case 1:
      return -kern_sin(y0, y1, true);
    case 2:
      return -kern_cos(y0, y1);
    default:
      return kern_sin(y0, y1, true);
  }
}

}  // namespace game::hoek
