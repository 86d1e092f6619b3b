#include <gtest/gtest.h>

#include <regex>

#include "recorded.hpp"

// Playing a recording back: where a game that goes another way is caught, the pace on a machine
// that shows it, and the keys that stop it.

namespace {

using test::PlayedBack;
using test::Recorded;

constexpr uint8_t kEnter = 13, kEsc = 27, kUp = 72;

// A time-out on the standard field and the replay prompt declined: the recording's text.
std::string time_out_game() {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, kEnter);
  r.m.extended(300, kUp);
  r.m.key(80'000, 'x');
  r.m.line(81'000, "ab");  // no list yet: any score enters it
  r.m.key(82'000, 'n');
  EXPECT_EQ(r.play(), 0);
  return r.text();
}

// `text` with the first match of `from` replaced.
std::string edit(const std::string& text, const std::string& from, const std::string& to) {
  return std::regex_replace(text, std::regex(from), to, std::regex_constants::format_first_only);
}

struct Change {
  const char* name;
  const char* from;
  const char* to;
  const char* said;  // what the line says, after "replay diverged at line N, "
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << c.name;
}

class Diverged : public testing::TestWithParam<Change> {};

TEST_P(Diverged, AGameThatGoesAnotherWayIsCaughtWhereItLeavesTheRecording) {
  const std::string text = edit(time_out_game(), GetParam().from, GetParam().to);
  PlayedBack p(text);
  ASSERT_TRUE(p.loaded) << p.error;
  EXPECT_EQ(p.out.status, 1);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(p.out.line, m, std::regex("^replay diverged at line \\d+, (.*) \\(")))
      << p.out.line;
  EXPECT_EQ(m[1].str(), GetParam().said) << p.out.line;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Diverged,
    testing::Values(
        // Another seed: another field, which the end of the round finds.
        Change{"another_seed", "\nseed \\d+\n", "\nseed 12345\n",
               "in round 1: the round ends on another field or state than the recording's"},
        // The cursor taken down instead of up: the round ends on the same field, elsewhere.
        Change{"another_key", "key     0 72", "key     0 80",
               "in round 1: the round ends on another field or state than the recording's"},
        // A key the game never took: it goes on polling past the end of the round.
        Change{"a_key_too_many", "\n( +\\d+) +(\\d+) key     0 72[^\n]*\n",
               "\n$1 $2 key     0 72\n$1 0 key     13\n",
               "in round 1: the game went on past a clock reading"},
        Change{"another_exit", " exit    0 ", " exit    1 ",
               "in round 1: the game ends the program with status 0, the recording with 1"},
        Change{"another_screen", "( exit    0 )[0-9a-f]{8}", "$0100000000",
               "in round 1: the screen differs from the one the recording ends on"}),
    [](const testing::TestParamInfo<Change>& i) { return i.param.name; });

TEST(Playback, OnAMachineItKeepsThePaceItWasPlayedAt) {
  const std::string text = time_out_game();
  for (double speed : {1.0, 4.0}) {
    start::Playback p;
    std::string error;
    ASSERT_TRUE(p.load_text(text, error)) << error;
    platform::headless::Machine live;
    const start::Outcome out = p.run(&live, &live, "/game/gorvel", speed);
    EXPECT_EQ(out.status, 0) << out.line;
    // The game ended at 82 s of its clock: the machine's clock shows that, over the speed.
    EXPECT_NEAR(static_cast<double>(live.clock_ms()), 82'000 / speed, 100) << speed;
    // The countdown's tones sound as they did, at their times.
    int tones = 0;
    for (const auto& e : live.speaker_log)
      tones += e.kind == platform::headless::SpeakerEvent::kTone;
    EXPECT_EQ(tones, 1 + 10) << speed;  // the click of the round's start, the ten last seconds
  }
}

TEST(Playback, TheTitleSaysItIsAReplayOfWhenAndHowFast) {
  const char* tz = std::getenv("TZ");
  const std::string old_tz = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  start::Playback p;
  std::string error;
  ASSERT_TRUE(p.load_text(time_out_game(), error)) << error;
  const struct {
    double speed;
    const char* title;
  } cases[] = {
      {1, "gorvel \u2014 replay of 14-11-2023 22:13"},
      {4, "gorvel \u2014 replay of 14-11-2023 22:13, \u00D7 4"},
      {0.25, "gorvel \u2014 replay of 14-11-2023 22:13, \u00D7 0.25"},
      {0, "gorvel \u2014 replay of 14-11-2023 22:13, as fast as it can"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.title(c.speed), c.title) << c.speed;
  if (tz)
    setenv("TZ", old_tz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(Playback, AnyKeyStopsItAndEscEndsItAsInPlay) {
  const std::string text = time_out_game();
  for (uint8_t key : {uint8_t{'q'}, kEsc}) {
    start::Playback p;
    std::string error;
    ASSERT_TRUE(p.load_text(text, error));
    platform::headless::Machine live;
    live.key(30'000, key);
    const start::Outcome out = p.run(&live, &live, "/game/gorvel", 1);
    EXPECT_EQ(out.status, key == kEsc ? 1 : 0);
    EXPECT_EQ(out.line,
              "replay stopped at 0:30 of 1:21, true so far: 0 points, 1 level, 0:30 of play");
    EXPECT_NEAR(static_cast<double>(live.clock_ms()), 30'000, 100);
  }
}

TEST(Playback, TheLineAtTheEndSaysThePointsTheLevelsAndThePlay) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, '2');
  r.m.line(300, "2");
  r.m.line(400, "2");
  r.m.key(500, kEnter);
  r.m.key(600, kEnter);   // won: the next level
  r.m.key(30'000, kEsc);  // half a minute later
  ASSERT_EQ(r.play(), 1);
  PlayedBack p(r.text());
  EXPECT_EQ(p.out.line, "replay ran true: 0 points, 2 levels, 0:30 of play");
}

}  // namespace
