#include "opening/hoek.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Distance in ulps between two finite doubles, through their ordered integer images.
int64_t ulps(double a, double b) {
  auto ordered = [](double x) {
    const auto bits = std::bit_cast<int64_t>(x);
    return bits < 0 ? INT64_MIN - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

double step(int i) {
  return i * std::numbers::pi / 500;
}

// The ring's angles, and others where reduction by pi/2 cancels deeply or the kernels meet.
TEST(Hoek, WithinAnUlpOfTheMathsLibrary) {
  for (int i = 0; i < 1000; ++i) {
    const double t = step(i);
    SCOPED_TRACE(i);
    EXPECT_LE(ulps(game::hoek::sinus(t), std::sin(t)), 1) << t;
    EXPECT_LE(ulps(game::hoek::cosinus(t), std::cos(t)), 1) << t;
  }
  const double kOthers[] = {0.0,
                            -0.0,
                            1e-300,
                            -3e-9,
                            0.5,
                            std::numbers::pi / 4,
                            std::nextafter(std::numbers::pi / 4, 1.0),
                            -2.0,
                            std::numbers::pi / 2,
                            std::numbers::pi,
                            -std::numbers::pi,
                            3 * std::numbers::pi / 2,
                            2 * std::numbers::pi,
                            100 * std::numbers::pi,
                            -1000.5,
                            12345.678,
                            1e6};
  for (double x : kOthers) {
    SCOPED_TRACE(x);
    EXPECT_LE(ulps(game::hoek::sinus(x), std::sin(x)), 1);
    EXPECT_LE(ulps(game::hoek::cosinus(x), std::cos(x)), 1);
  }
}

// Near its zeros a function's size and sign decide which side of a cell boundary a product lands
// on; there the result must match to the bit, as it does in the ring's steps 250, 500 and 750.
TEST(Hoek, ZerosComeOutAsTheMathsLibrary) {
  for (int i : {250, 500, 750}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game::hoek::sinus(step(i)), std::sin(step(i)));
    EXPECT_EQ(game::hoek::cosinus(step(i)), std::cos(step(i)));
  }
}

// The cells of the ring, worked out as the title does, for its own radii 35 x 11, every whole
// radius up to the border's and a table of fractional ones.
TEST(Hoek, RingCellsMatchTheMathsLibrary) {
  struct Straal {
    double rx, ry;
  };
  std::vector<Straal> radii = {
      {0.5, 0.25},  {7.3, 3.7}, {17.25, 9.5}, {34, 11.5}, {35.000001, 10.999999},
      {38.9, 11.4}, {2.5, 11}};
  for (int rx = 1; rx <= 39; ++rx)
    for (int ry = 1; ry <= 11; ++ry) radii.push_back({double(rx), double(ry)});
  for (const auto& r : radii) {
    for (int i = 0; i < 1000; ++i) {
      const double t = step(i);
      const int x = static_cast<int>(game::hoek::cosinus(t) * r.rx + 41.0);
      const int y = static_cast<int>(game::hoek::sinus(t) * r.ry + 13.5);
      const int lx = static_cast<int>(std::cos(t) * r.rx + 41.0);
      const int ly = static_cast<int>(std::sin(t) * r.ry + 13.5);
      if (x != lx || y != ly)
        ADD_FAILURE() << r.rx << " x " << r.ry << " step " << i << ": (" << x << ", " << y
                      << ") against (" << lx << ", " << ly << ")";
    }
  }
}

}  // namespace
