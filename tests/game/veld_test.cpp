/*
 * Generates fields from fixed seeds and checks them cell by cell: mines, neighbour counts, the
 * free block around the start cell and the state a new round begins with. generate sets the size
 * and the seed and then calls begin_veld, and the tests read veld directly. A cell's low four bits
 * hold the mine or the count, with the covered and flag bits above them. The smallest fields leave
 * so few places for a mine that the result can be told in advance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/field.hpp"

namespace {

using game::BOM;
using game::DICHT;
using game::VLAG;
using platform::headless::SpeakerEvent;

// The mines are written out to pin the rounding down: 18 * 14 / 8 is 31.
struct Size {
  int nx, ny, deel, mines;
};

void generate(test::Rig& r, const Size& s, unsigned seed) {
  auto& g = r.g;
  g.Nx = static_cast<game::int16>(s.nx);
  g.Ny = static_cast<game::int16>(s.ny);
  g.Deel = static_cast<game::int16>(s.deel);
  g.Nm = static_cast<game::int16>(s.nx * s.ny / s.deel);
  // The window shows 16 x 8 cells, and only a larger side is offset: 18 columns give 1, 160 give
  // 72.
  g.Ndx = s.nx > 16 ? (s.nx - 16) / 2 : 0;
  g.Ndy = s.ny > 8 ? (s.ny - 8) / 2 : 0;
  r.pc.srand(seed);
  g.begin_veld();
}

bool in_field(const game::Gorvel& g, int a, int b) {
  return a >= 0 && a < g.Nx && b >= 0 && b < g.Ny;
}

// The parameterised tests run as Sizes/Generation, apart from the plain tests of the same name
// below.
class Generation : public testing::TestWithParam<Size> {};

TEST_P(Generation, StartBlockFreeCountsRightEveryCellCovered) {
  const Size s = GetParam();
  for (unsigned seed : {1u, 77u, 4242u, 65535u}) {
    SCOPED_TRACE(seed);
    auto r = test::make_rig();
    generate(*r, s, seed);
    const auto& g = r->g;
    ASSERT_EQ(g.Nm, s.mines);
    int mines = 0;
    for (int a = 0; a < s.nx; ++a)
      for (int b = 0; b < s.ny; ++b) {
        const uint8_t v = g.veld[a][b];
        ASSERT_TRUE(v & DICHT) << a << "," << b;
        ASSERT_FALSE(v & VLAG) << a << "," << b;
        const int content = v & 0x0F;
        if (content == BOM) {
          ++mines;
          // Half the size is the start cell. On 4 x 2 that is (2, 1), so the block takes columns 1
          // to 3; on 2 x 2 it takes the whole field.
          ASSERT_FALSE(std::abs(a - s.nx / 2) <= 1 && std::abs(b - s.ny / 2) <= 1)
              << "a mine in the start block at " << a << "," << b;
          continue;
        }
        int around = 0;
        for (const auto& d : game::dir)
          if (in_field(g, a + d[0], b + d[1]) && (g.veld[a + d[0]][b + d[1]] & 0x0F) == BOM)
            ++around;
        ASSERT_EQ(content, around) << a << "," << b;
      }
    EXPECT_EQ(mines, s.mines);
    EXPECT_EQ(g.veld[s.nx / 2][s.ny / 2], DICHT) << "the start cell counts 0";
    EXPECT_EQ(g.x, s.nx / 2);
    EXPECT_EQ(g.y, s.ny / 2);
    EXPECT_EQ(g.Dood, 0);
    EXPECT_EQ(g.nm, 0);
    EXPECT_EQ(g.nv, 0);
    EXPECT_EQ(g.dx, 0);
    EXPECT_EQ(g.dy, 0);
  }
}

TEST_P(Generation, SameSeedSameField) {
  const Size s = GetParam();
  auto a = test::make_rig();
  auto b = test::make_rig();
  generate(*a, s, 1234);
  // A Dood left from an earlier round must not change the field.
  b->g.Dood = 1;
  generate(*b, s, 1234);
  EXPECT_EQ(std::memcmp(a->g.veld, b->g.veld, sizeof a->g.veld), 0);
  // Without mines every seed gives the same field, and with one mine for two free cells two seeds
  // may well agree.
  if (s.mines > 1) {
    generate(*b, s, 1235);
    EXPECT_NE(std::memcmp(a->g.veld, b->g.veld, sizeof a->g.veld), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Generation,
                         testing::Values(Size{2, 2, 8, 0}, Size{2, 2, 6, 0}, Size{4, 2, 8, 1},
                                         Size{2, 4, 6, 1}, Size{16, 8, 8, 16}, Size{16, 8, 6, 21},
                                         Size{18, 14, 8, 31}, Size{160, 120, 8, 2400},
                                         Size{160, 120, 6, 3200}),
                         [](const auto& test) {
                           // The name needs Deel as well, because 2 x 2, 16 x 8 and 160 x 120 each
                           // occur with both values and test names must differ.
                           const Size& s = test.param;
                           return std::to_string(s.nx) + "x" + std::to_string(s.ny) + "_Deel" +
                                  std::to_string(s.deel);
                         });

TEST(Generation, FourByTwoPutsItsOneMineInColumnZero) {
  for (unsigned seed = 1; seed < 20; ++seed) {
    auto r = test::make_rig();
    generate(*r, {4, 2, 8, 1}, seed);
    const auto& v = r->g.veld;
    // Either cell may hold the mine and the other then counts 1, so the sum is the same both ways.
    EXPECT_EQ((v[0][0] & 0x0F) + (v[0][1] & 0x0F), BOM + 1) << "one mine, one count 1";
    EXPECT_EQ(v[1][0], DICHT | 1);
    EXPECT_EQ(v[1][1], DICHT | 1);
    EXPECT_EQ(v[2][0] & 0x0F, 0);
    EXPECT_EQ(v[3][1] & 0x0F, 0);
  }
}

TEST(Generation, TwoByFourAtDeelSixFillsOneOfItsTwoFreeCells) {
  for (unsigned seed = 1; seed < 20; ++seed) {
    auto r = test::make_rig();
    generate(*r, {2, 4, 6, 1}, seed);
    const auto& v = r->g.veld;
    // The start block is rows 1-3; only row 0 can take the mine.
    EXPECT_EQ((v[0][0] & 0x0F) == BOM, (v[1][0] & 0x0F) != BOM);
    // The mine has to be in exactly one cell of row 0, as the comparison above demands; here the
    // start block's part of column 0 is checked.
    for (int b = 1; b < 4; ++b) EXPECT_NE(v[0][b] & 0x0F, BOM);
  }
}

TEST(Generation, ClearsTheScreenInBlackClicksAndReadsTheClockLast) {
  auto r = test::make_rig();
  r->pc.textcolor(14);
  r->pc.gotoxy(10, 10);
  r->pc.cputs("Gewonnen!  ");
  r->m.set_clock_ms(10000);
  generate(*r, {16, 8, 8, 16}, 9);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(r->text(row), std::string(80, ' '));
    // Cleared cells take the current text colour, so the 14 set above would show as e if black
    // were not chosen before clearing.
    EXPECT_EQ(r->colours(row), std::string(80, '0'));
  }
  // 10 seconds are 182 ticks.
  EXPECT_EQ(r->g.klok, 182);
  const std::vector<SpeakerEvent> click = {{SpeakerEvent::kTone, 100, 10000},
                                           {SpeakerEvent::kOff, 0, 10000}};
  EXPECT_EQ(r->m.speaker_log, click);
}

}  // namespace
