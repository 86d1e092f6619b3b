/*
 * Grows a field step by step with plus_waarden and compares its size, mines, window offsets and
 * time budget with worked-out values. The budget is read as text from the status line, so
 * begin_veld has to start the clock before tijd is asked. Both tests also check that growing keeps
 * the kind of field.
 */
#include <gtest/gtest.h>

#include "game/field.hpp"

namespace {

TEST(Levels, TheStandardFieldGrowsToItsCapsAtBothDifficulties) {
  struct Level {
    int level, nx, ny, mines8, seconds8, mines6, seconds6;
  } table[] = {
      {1, 16, 8, 16, 74, 21, 52},
      {2, 24, 14, 42, 178, 56, 122},
      {3, 32, 20, 80, 330, 106, 222},
      {4, 40, 26, 130, 530, 173, 356},
      {5, 48, 32, 192, 778, 256, 522},
      {18, 152, 110, 2090, 8370, 2786, 5582},
      {19, 160, 116, 2320, 9290, 3093, 6196},
      {20, 160, 120, 2400, 9610, 3200, 6410},
      {21, 160, 120, 2400, 9610, 3200, 6410},
      {30, 160, 120, 2400, 9610, 3200, 6410},
  };
  for (int deel : {8, 6}) {
    auto r = test::make_rig();
    auto& g = r->g;
    test::standard_field(g, deel);
    int level = 1;
    for (const auto& l : table) {
      // The level carries over from row to row, so going from 5 to 18 grows the field 13 times. A
      // step adds 8 columns and 6 rows until 160 x 120 is reached.
      for (; level < l.level; ++level) g.plus_waarden();
      SCOPED_TRACE(testing::Message() << "Deel " << deel << " level " << l.level);
      EXPECT_EQ(g.Nx, l.nx);
      EXPECT_EQ(g.Ny, l.ny);
      EXPECT_EQ(g.Nm, deel == 8 ? l.mines8 : l.mines6);
      EXPECT_EQ(g.Ndx, (l.nx - 16) / 2);
      EXPECT_EQ(g.Ndy, (l.ny - 8) / 2);
      EXPECT_EQ(g.Eigen, 0);
      // The budget, as the first reading of the round's clock shows it.
      g.vorig = -1;
      // With vorig at -1 no budget equals the value last shown, so tijd draws even where level 21
      // repeats the 9610 of level 20.
      g.begin_veld();
      g.tijd();
      char want[16];
      std::snprintf(want, sizeof want, "Tijd: %-4d", deel == 8 ? l.seconds8 : l.seconds6);
      EXPECT_EQ(r->text(25, 70, 79), want);
    }
  }
}

TEST(Levels, APracticeFieldGrowsAndStaysAPracticeField) {
  auto r = test::make_rig();
  auto& g = r->g;
  g.Eigen = 1;
  g.Deel = 8;
  g.Nx = g.Ny = 2;
  g.Nm = 0;
  g.Ndx = g.Ndy = 0;
  g.np = 7;
  g.plus_waarden();
  EXPECT_EQ(g.Nx, 10);
  EXPECT_EQ(g.Ny, 8);
  EXPECT_EQ(g.Nm, 10);
  // 10 x 8 fits the 16 x 8 window, so the offset stays 0 where (10 - 16) / 2 would give -3.
  EXPECT_EQ(g.Ndx, 0);
  EXPECT_EQ(g.Ndy, 0);
  g.plus_waarden();
  EXPECT_EQ(g.Nx, 18);
  EXPECT_EQ(g.Ny, 14);
  EXPECT_EQ(g.Nm, 31);
  EXPECT_EQ(g.Ndx, 1);
  EXPECT_EQ(g.Ndy, 3);
  EXPECT_EQ(g.Eigen, 1);
  EXPECT_EQ(g.np, 7);
  EXPECT_EQ(g.Deel, 8);
}

}  // namespace
