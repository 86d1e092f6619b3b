/*
 * Runs the clock of a round on a simulated machine, whose time a test sets itself or lets pass by
 * polling, and reads the outcome from the status line, the speaker log and the field. Time counts
 * in ticks, 18.2 to the second; the shown value is the budget plus the credit in over, less the
 * ticks since begin_veld, cut to whole seconds. tijd keeps that value in vorig to decide whether
 * to draw, and returns 0 once the round is lost. The last test covers the counters that share the
 * bottom row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/field.hpp"

namespace {

using platform::headless::SpeakerEvent;

// A new round on the standard field, drawn as the driver draws it, with the first poll.
void start_round(test::Rig& r, int deel, unsigned seed = 3) {
  test::standard_field(r.g, deel);
  // The seed has to be set before begin_veld places the mines, and the drawing has to follow it
  // because begin_veld clears the screen.
  r.pc.srand(seed);
  r.g.begin_veld();
  r.g.nieuw_scherm();
  r.g.score();
  r.g.tijd();
}

// Pitches of the countdown alone: 100 Hz is the click that begin_veld makes.
std::vector<int> tones(const test::Rig& r) {
  std::vector<int> out;
  for (const auto& e : r.m.speaker_log)
    if (e.kind == SpeakerEvent::kTone && e.hz != 100) out.push_back(e.hz);
  return out;
}

// Polls the clock as the key loop does when no key comes, until the time runs out.
void poll_until_time_out(test::Rig& r) {
  while (r.g.tijd()) r.pc.kbhit();
}

TEST(Countdown, TheFirstValueIsTheBudget) {
  struct Case {
    // Tick 1 falls at 55 ms and is enough to lose a second: 74 - 1 / 18.2 is 73.9, shown as 73. At
    // 54 ms it is still tick 0.
    int deel, ms, shown;
  } cases[] = {{8, 0, 74}, {6, 0, 52}, {8, 54, 74}, {8, 55, 73}, {6, 1000, 51}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Deel " << c.deel << " at " << c.ms << " ms");
    auto r = test::make_rig();
    test::standard_field(r->g, c.deel);
    r->g.begin_veld();
    r->m.set_clock_ms(c.ms);
    r->g.tijd();
    EXPECT_EQ(r->text(25, 70, 80), "Tijd: " + std::to_string(c.shown) + "   ");
    EXPECT_EQ(r->colours(25, 70, 79), "cccccccccc");
    EXPECT_EQ(r->g.vorig, c.shown);
  }
}

TEST(Countdown, RedrawsOnlyWhenTheShownSecondChanges) {
  auto r = test::make_rig();
  start_round(*r, 8);
  // The x's give a redraw away even if it would write the same digits again.
  r->pc.gotoxy(70, 25);
  r->pc.cputs("xxxxxxxxxx");
  r->m.set_clock_ms(54);
  EXPECT_EQ(r->g.tijd(), 1);
  EXPECT_EQ(r->text(25, 70, 79), "xxxxxxxxxx");
  r->m.set_clock_ms(55);
  EXPECT_EQ(r->g.tijd(), 1);
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 73  ");
  EXPECT_EQ(r->pc.wherex(), 80);
  EXPECT_EQ(r->pc.wherey(), 25);
}

TEST(Countdown, ARoundStartingAtTheLastShownValueLeavesTheTimeFieldEmpty) {
  auto r = test::make_rig();
  // begin_veld leaves vorig alone, so a budget of 74 passes for already shown and the first poll
  // draws nothing.
  r->g.vorig = 74;
  start_round(*r, 8);
  EXPECT_EQ(r->text(25, 70, 79), "          ");
  r->m.set_clock_ms(1000);
  r->g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 73  ");
}

TEST(Countdown, TheToneRisesThroughTheLastTenSecondsAndTheRoundIsLost) {
  auto r = test::make_rig();
  start_round(*r, 8);
  auto& g = r->g;
  r->m.speaker_log.clear();
  poll_until_time_out(*r);
  // The pitches follow 20 + 100 * Nm / (seconds + 1) in whole numbers: with 16 mines, 9 seconds
  // give 20 + 160 and 0 seconds give 20 + 1600.
  EXPECT_EQ(tones(*r), (std::vector<int>{180, 197, 220, 248, 286, 340, 420, 553, 820, 1620}));
  // The first tone comes with the 9: the first tick past 64 seconds of the 74.
  ASSERT_FALSE(r->m.speaker_log.empty());
  EXPECT_EQ(r->m.speaker_log[0].kind, SpeakerEvent::kTone);
  // 64 seconds are 1164.8 ticks, so tick 1165 is the first past them, and 1165 / 18.2 is 64.011
  // seconds.
  EXPECT_EQ(r->m.speaker_log[0].at_ms, 64011);
  EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kBell);
  // Lost when less than one second is left: the first tick past 73 seconds.
  EXPECT_EQ(r->m.speaker_log.back().at_ms, 73022);
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 0   ");
  EXPECT_EQ(g.Dood, 1);
  // The cursor cell lost its frame; no cell was uncovered.
  EXPECT_EQ(r->text(13, 41, 45), "┌───┐");
  EXPECT_EQ(g.nv, 0);
}

TEST(Countdown, ARoundLeftAloneWakesTheMachineOnlyAsItsSecondsChange) {
  auto r = test::make_rig();
  start_round(*r, 8);
  const int before = r->m.waits;
  poll_until_time_out(*r);
  // 73 seconds and the tick past them: one wait for each second shown.
  EXPECT_EQ(r->m.clock_ms(), 73022);
  // The values 73 down to 0 are 74 changes; waking at each tick would take 1329 waits.
  EXPECT_LE(r->m.waits - before, 74);
}

TEST(Countdown, TheToneOfTheLargestFieldNeedsMoreThanSixteenBits) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::practice_size(g, 160, 120, 6);  // 3200 mines
  g.begin_veld();
  g.nieuw_scherm();
  // This leaves 11 seconds, just before the first tone at 9, so all ten tones still follow. 100 *
  // Nm is 320000 here.
  r->m.set_clock_ms(6399000);  // 6410 seconds to play
  r->m.speaker_log.clear();
  poll_until_time_out(*r);
  EXPECT_EQ(tones(*r), (std::vector<int>{32020, 35575, 40020, 45734, 53353, 64020, 80020, 106686,
                                         160020, 320020}));
}

TEST(Countdown, TimeOutShowsEveryMineInTheWindowFramed) {
  auto r = test::make_rig();
  start_round(*r, 8);
  poll_until_time_out(*r);
  const auto& g = r->g;
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 8; ++b) {
      // The low four bits hold the mine or the count, so the check does not depend on how the end
      // of the round leaves the covered and flag bits.
      const bool mine = (g.veld[a][b] & 0x0F) == game::BOM;
      EXPECT_EQ(r->text(3 * b + 1, 5 * a + 1, 5 * a + 5), mine ? "╔═══╗" : "┌───┐") << a << b;
      if (mine) {
        EXPECT_EQ(r->text(3 * b + 2, 5 * a + 3, 5 * a + 3), "☺");
      }
    }
}

TEST(Countdown, TimeOutEndsTheRoundWithoutUncovering) {
  auto r = test::make_rig();
  test::standard_field(r->g, 6);
  r->g.begin_veld();
  r->g.nieuw_scherm();
  // The code of 'K' is 75, the same as the scan code of the left arrow, and it moves the cursor
  // from the start column 8 to 7.
  r->m.key(10000, 'K');
  r->g.ronde();
  EXPECT_EQ(r->g.Dood, 1);
  EXPECT_EQ(r->g.nv, 0);
  EXPECT_EQ(r->g.x, 7);
  // The budget is 52 seconds; tick 929 is the first past 51 of them, at 929 / 18.2 = 51.044
  // seconds.
  EXPECT_EQ(r->m.clock_ms(), 51044);
}

TEST(Countdown, AFirstReadingBelowZeroSoundsNoTone) {
  auto r = test::make_rig();
  start_round(*r, 8);
  r->m.speaker_log.clear();
  // The clock jumps over the values 9 to 0, so the first reading after the start is already 74 -
  // 100.
  r->m.set_clock_ms(100000);
  EXPECT_EQ(r->g.tijd(), 0);
  EXPECT_EQ(tones(*r), std::vector<int>{});
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: -26 ");
}

// 200000 ticks of credit are worth 10989 seconds, and 2000 seconds overrun the budget by 1926. A
// fifth character would land in column 80 of the last row and scroll the screen.
TEST(Countdown, TheShownTimeIsHeldToFourPlaces) {
  struct Case {
    int32_t over;  // ticks
    int64_t ms;
    const char* shown;
    int result;
  } cases[] = {
      {200000, 0, "Tijd: 9999", 1},
      {0, 2000000, "Tijd: -999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto r = test::make_rig();
    start_round(*r, 8);
    r->g.over = c.over;
    r->m.set_clock_ms(c.ms);
    EXPECT_EQ(r->g.tijd(), c.result);
    EXPECT_EQ(r->text(25, 70, 80), std::string(c.shown) + " ");
    EXPECT_EQ(r->text(25, 1, 9), "Standaard") << "nothing scrolled";
  }
}

TEST(Countdown, AWonRoundsDurationIsCreditedToTheNext) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::standard_field(g, 8);
  g.plus_waarden();
  g.over = 546;  // the 30 seconds the last round took
  // begin_veld takes this moment as the start, so nothing has elapsed: 208 is the 178 of the
  // second level plus 546 / 18.2 = 30.
  r->m.set_clock_ms(40000);
  g.begin_veld();
  g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 208 ");
}

TEST(Countdown, TheBlankAt79HidesTheFourthPlaceUntilTheNextSecond) {
  auto r = test::make_rig();
  auto& g = r->g;
  test::practice_size(g, 64, 50);  // 400 mines
  g.begin_veld();
  g.nieuw_scherm();
  g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 1610");
  g.nieuw_scherm();
  // The value is still 1610, equal to vorig, so tijd does not write over the blank that
  // nieuw_scherm put in column 79.
  g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 161 ");
  r->m.set_clock_ms(1000);
  g.tijd();
  EXPECT_EQ(r->text(25, 70, 79), "Tijd: 1609");
}

TEST(StatusLine, CountersAreWrittenOverWhatWasThere) {
  struct Case {
    int nm_before, nv_before, nm_after, nv_after;
    const char* flags;
    const char* cells;
  } cases[] = {
      // The flag counter's blank covers a lost digit; the cell counter counts flags too.
      {10, 0, 9, 0, "Gorvel: 9/16  ", "Velden: 9/1288"},
      // The cell counter has none: a lost digit stays behind.
      {0, 10, 0, 9, "Gorvel: 0/16  ", "Velden: 9/1288"},
      {0, 100, 0, 99, "Gorvel: 0/16  ", "Velden: 99/1288"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells);
    auto r = test::make_rig();
    auto& g = r->g;
    test::standard_field(g, 8);
    g.begin_veld();
    g.nm = static_cast<game::int16>(c.nm_before);
    g.nv = static_cast<game::int16>(c.nv_before);
    // The first drawing puts the longer text on the screen, and the second goes over it without
    // clearing.
    g.score();
    g.nm = static_cast<game::int16>(c.nm_after);
    g.nv = static_cast<game::int16>(c.nv_after);
    g.score();
    EXPECT_EQ(r->text(25, 20, 33), c.flags);
    EXPECT_EQ(r->text(25, 38, 37 + static_cast<int>(std::string(c.cells).size())), c.cells);
    EXPECT_EQ(r->text(25, 58, 65), "Score: 0");
    EXPECT_EQ(r->colours(25, 20, 20), "a");
    EXPECT_EQ(r->colours(25, 38, 38), "b");
    EXPECT_EQ(r->colours(25, 58, 58), "9");
  }
}

}  // namespace
