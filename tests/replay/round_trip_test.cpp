#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "recorded.hpp"
#include "rig.hpp"

// Games played on the test machine while they are recorded, each recording then played back on
// a machine of its own: it must run true and end on the very screen and score file the game
// ended on.

namespace {

using test::PlayedBack;
using test::Recorded;

constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9;
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgDn = 81, kEnd = 79;
constexpr int64_t kCalendar = 1'700'000'000;

// The mines of the first standard field the seed gives, found by the game itself.
std::vector<std::pair<int, int>> first_mines() {
  auto r = test::make_rig();
  r->pc.srand(static_cast<unsigned>(kCalendar & 0xFFFF));
  r->g.Nx = 16;
  r->g.Ny = 8;
  r->g.Nm = 16;
  r->g.begin_veld();
  std::vector<std::pair<int, int>> mines;
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 8; ++b)
      if ((r->g.veld[a][b] & 15) == game::BOM) mines.push_back({a, b});
  return mines;
}

// Arrow keys at `t` (each 100 ms on) from cell `from` to cell `to`.
int64_t walk(platform::headless::Machine& m, int64_t t, std::pair<int, int> from,
             std::pair<int, int> to) {
  for (; from.first < to.first; ++from.first) m.extended(t += 100, kRight);
  for (; from.first > to.first; --from.first) m.extended(t += 100, kLeft);
  for (; from.second < to.second; ++from.second) m.extended(t += 100, kDown);
  for (; from.second > to.second; --from.second) m.extended(t += 100, kUp);
  return t;
}

struct Game {
  const char* name;
  std::function<void(platform::headless::Machine&)> script;
  int status;
  std::function<void(platform::headless::MemFiles&)> disk = {};
};

// A loss on the standard field with a point and a name typed; then the replay prompt declined.
int64_t lose_with_a_name(platform::headless::Machine& m) {
  const auto mines = first_mines();
  m.key(100, 'x');
  m.key(200, kEnter);
  int64_t t = walk(m, 300, {8, 4}, mines[0]);
  m.key(t += 100, ' ');
  t = walk(m, t, mines[0], mines[1]);
  m.key(t += 100, kEnter);
  m.key(t += 1000, 'x');
  m.line(t += 1000, "Ab");
  return t;
}
void loss_with_a_name(platform::headless::Machine& m) {
  m.key(lose_with_a_name(m) + 1000, 'n');
}
// The list is not written: a key after the message, the menu, another round, and Esc there.
void loss_with_a_name_not_kept(platform::headless::Machine& m) {
  const int64_t t = lose_with_a_name(m);
  m.key(t + 1000, 'x');
  m.key(t + 2000, kEnter);
  m.key(t + 3000, kEsc);
}

void PrintTo(const Game& g, std::ostream* os) {
  *os << g.name;
}

const Game kGames[] = {
    {"esc_in_play",
     [](auto& m) {
       m.key(100, 'x');
       m.key(200, kEnter);
       m.extended(300, kUp);
       m.key(400, kEnter);
       m.key(500, kEsc);
     },
     1},
    {"a_won_round_and_the_next",
     [](auto& m) {
       m.key(100, 'x');
       m.key(200, '2');  // a practice field of 2 x 2: no mines, won by the first uncover
       m.line(300, "2");
       m.line(400, "2");
       m.key(500, kEnter);
       m.key(600, kEnter);
       m.key(700, kEnter);  // the next level, 10 x 8: its start cell
       m.key(800, kEsc);
     },
     1},
    {"a_loss_with_a_name",
     [](auto& m) {
       const auto mines = first_mines();
       m.key(100, 'x');
       m.key(200, kEnter);
       int64_t t = walk(m, 300, {8, 4}, mines[0]);
       m.key(t += 100, ' ');  // a flag on a mine: one point
       t = walk(m, t, mines[0], mines[1]);
       m.key(t += 100, kEnter);  // the next mine ends the game
       m.key(t += 1000, kTab);   // a look at the picture
       m.key(t += 1000, 'x');
       m.key(t += 1000, 'x');       // ends the look
       m.type(t += 1000, "Ab\bc");  // a name, mended on the way
       m.key(t += 100, kEnter);
       m.key(t += 1000, 'n');
     },
     0},
    {"a_time_out",
     [](auto& m) {
       m.key(100, 'x');
       m.key(200, kEnter);
       m.key(80'000, 'x');    // after the 74 seconds and their tones: ends the look
       m.line(81'000, "ab");  // no list yet: any score enters it
       m.key(82'000, 'n');
     },
     0},
    {"a_practice_field_with_page_jumps_and_the_picture",
     [](auto& m) {
       m.key(100, 'x');
       m.key(200, '2');
       m.line(300, "160");
       m.line(400, "120");
       m.key(500, kEnter);
       m.extended(600, kPgDn);
       m.extended(700, kEnd);
       m.key(800, kTab);
       m.key(900, 'x');
       m.extended(1000, kLeft);
       m.key(1100, kEsc);
     },
     1},
    {"the_end_of_input_at_the_name_prompt",
     [](auto& m) {
       const auto mines = first_mines();
       m.key(100, 'x');
       m.key(200, kEnter);
       int64_t t = walk(m, 300, {8, 4}, mines[0]);
       m.key(t += 100, ' ');
       t = walk(m, t, mines[0], mines[1]);
       m.key(t += 100, kEnter);
       m.key(t += 1000, 'x');
       m.end_input(t += 1000);  // an empty name, and the game goes on
       m.key(t += 1000, 'n');
     },
     0},
    {"a_list_written_by_another_game_while_the_name_is_typed", loss_with_a_name, 0,
     [](auto& disk) {
       disk.after_read = [&disk](const std::string& path) {
         disk.files[path] = {0x41, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                             0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x07};
       };
     }},
    {"a_list_that_cannot_be_written", loss_with_a_name_not_kept, 1,
     [](auto& disk) { disk.fail_writes = true; }},
    {"a_list_that_cannot_be_read", loss_with_a_name_not_kept, 1,
     [](auto& disk) {
       disk.files["/game/Gorvel.sc1"] = {1, 2, 3};
       disk.fail_reads = true;
     }},
};

class RoundTrip : public testing::TestWithParam<Game> {};

TEST_P(RoundTrip, ThePlaybackRunsTrueToTheGamesScreenAndScoreFile) {
  Recorded r;
  GetParam().script(r.m);
  if (GetParam().disk) GetParam().disk(r.disk);
  const auto before = r.disk.files;
  ASSERT_EQ(r.play(), GetParam().status);
  ASSERT_FALSE(r.kept().empty());

  // Each game's recording runs true; the last game's ends on the screen the program ended on;
  // and between them they write what the games wrote, and only that.
  std::map<std::string, std::vector<uint8_t>> written;
  for (size_t k = 0; k < r.kept().size(); ++k) {
    PlayedBack p(r.text(k));
    ASSERT_TRUE(p.loaded) << p.error;
    EXPECT_TRUE(p.ran_true()) << p.out.line << "\n" << r.text(k);
    if (r.text(k).find(" exit ") != std::string::npos) {
      EXPECT_EQ(test::all_rows(p.playback.screen()), test::all_rows(r.pc->screen()));
    }
    for (const auto& [name, bytes] : p.playback.written()) written[name] = bytes;
  }
  std::map<std::string, std::vector<uint8_t>> changed;
  for (const auto& [path, bytes] : r.disk.files)
    if (!before.contains(path) || before.at(path) != bytes)
      changed[path.substr(path.rfind('/') + 1)] = bytes;
  EXPECT_EQ(written, changed);
}

INSTANTIATE_TEST_SUITE_P(Games, RoundTrip, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<Game>& i) { return i.param.name; });

TEST(RoundTrip, EachGameOfARunIsARecordingOfItsOwnFromTheMenuOn) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, kEnter);
  r.m.key(80'000, 'x');  // the first game lost by time-out
  r.m.line(80'500, "ab");
  r.m.key(81'000, 'j');  // and another
  r.m.key(82'000, '4');  // the harder difficulty
  r.m.key(83'000, kEnter);
  r.m.extended(83'100, kDown);
  r.m.key(83'200, kEsc);
  ASSERT_EQ(r.play(), 1);
  ASSERT_EQ(r.kept().size(), 2u);

  const std::string second = r.text(1);
  EXPECT_NE(second.find("\nfrom menu\n"), std::string::npos);
  EXPECT_NE(second.find("\ndifficulty harder\n"), std::string::npos);
  PlayedBack first_back(r.text(0)), second_back(second);
  EXPECT_TRUE(first_back.ran_true()) << first_back.out.line;
  EXPECT_TRUE(second_back.ran_true()) << second_back.out.line;
  EXPECT_EQ(test::all_rows(second_back.playback.screen()), test::all_rows(r.pc->screen()));
}

TEST(RoundTrip, KeysTypedAheadAtTheEndOfAGameStartTheNextRecording) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, kEnter);
  r.m.key(80'000, 'x');
  r.m.line(80'500, "ab");
  r.m.type(81'000, "j4");  // the '4' is waiting when the next game begins, and thrown away
  r.m.key(82'000, kEnter);
  r.m.key(82'100, kEsc);
  ASSERT_EQ(r.play(), 1);
  ASSERT_EQ(r.kept().size(), 2u);
  EXPECT_NE(r.text(1).find(" 0 key     52"), std::string::npos) << r.text(1);
  EXPECT_TRUE(PlayedBack(r.text(1)).ran_true());
}

TEST(RoundTrip, AProgramLeftAtTheTitleOrTheMenuKeepsNoRecording) {
  for (int at : {0, 1}) {
    Recorded r;
    if (at) r.m.key(100, 'x');
    r.m.key(200, kEsc);
    EXPECT_EQ(r.play(), 1);
    EXPECT_TRUE(r.kept().empty()) << at;
  }
}

TEST(RoundTrip, TheCountdownLeftAloneCostsAFewLinesAMinute) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, kEnter);
  r.m.key(80'000, 'x');
  r.m.line(80'500, "ab");
  r.m.key(81'000, 'n');
  ASSERT_EQ(r.play(), 0);
  // 74 seconds of polling, 1,350 clock ticks each seen by the game: the runs of readings
  // one tick apart make them a handful of lines.
  const std::string text = r.text();
  EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 40) << text;
  EXPECT_LT(text.size(), 2000u) << text;
}

TEST(RoundTrip, AGameLongerThanItsRoomIsKeptAsFarAsItGotAndGoesOnUnchanged) {
  Recorded full(12), roomy;
  for (Recorded* r : {&full, &roomy}) {
    r->m.key(100, 'x');
    r->m.key(200, kEnter);
    for (int k = 0; k < 20; ++k) r->m.extended(300 + 100 * k, k % 2 ? kLeft : kDown);
    r->m.key(3000, kEsc);
    EXPECT_EQ(r->play(), 1);
  }
  EXPECT_EQ(test::all_rows(full.pc->screen()), test::all_rows(roomy.pc->screen()));
  const std::string text = full.text();
  EXPECT_TRUE(text.ends_with(" full\n")) << text;
  PlayedBack p(text);
  EXPECT_EQ(p.out.status, 0) << p.out.line;
  EXPECT_TRUE(
      p.out.line.starts_with("replay ran true to the recording's end, where the "
                             "recording's room was full"))
      << p.out.line;
}

}  // namespace

namespace {

// A loop that reads the clock and polls at each tick, as a round does, until the clock reads
// 400, taking every key that comes. With `still` it also says at each reading that nothing
// changes before the next multiple of 19 ticks (or 400), as a round's countdown does. The
// recording and the machine's waits.
std::pair<std::string, int> record_polling(const std::vector<int64_t>& keys_at, bool still) {
  Recorded r;
  for (int64_t at : keys_at) r.m.key(at, 'k');
  r.g->follow(game::Gorvel::Moment::kRoundBegun);
  for (;;) {
    const int32_t c = r.pc->clock();
    if (c >= 400) break;
    if (still) r.pc->still_for([c] { return std::min(19 - c % 19, 400 - c); });
    if (r.pc->kbhit()) r.pc->getch();
  }
  r.recording->finish(0, 0, r.pc->screen());
  // All but the real date it began.
  std::string text = r.text();
  const size_t began = text.find("began ");
  if (began != std::string::npos) text.erase(began, text.find('\n', began) - began);
  return {text, r.m.waits};
}

TEST(RoundTrip, ALoopThatSleepsToItsNextChangeIsRecordedAsOneWakingAtEveryTick) {
  const int64_t tick38 = (38 * 10000 + 181) / 182;  // the first ms of a tick the loop wakes at
  const std::vector<std::vector<int64_t>> scripts = {
      {}, {1234}, {tick38}, {tick38 - 1}, {1000, 1001, 1002}, {5, 20'000, 21'900}};
  for (const auto& keys_at : scripts) {
    SCOPED_TRACE(testing::Message() << keys_at.size() << " keys, the first at "
                                    << (keys_at.empty() ? -1 : keys_at[0]));
    const auto [each_tick, each_tick_waits] = record_polling(keys_at, false);
    const auto [sleeping, sleeping_waits] = record_polling(keys_at, true);
    EXPECT_EQ(sleeping, each_tick);
    EXPECT_GE(each_tick_waits, 399);
    EXPECT_LE(sleeping_waits, 22 + 2 * static_cast<int>(keys_at.size()));
  }
}

}  // namespace
