/*
 * Drives the PC layer, r->pc, on a headless machine, r->m, whose keys and clock are scripted. A
 * test queues keys with the time at which they arrive, calls the console functions, and then looks
 * at the results, the machine's clock, the speaker log or the screen. Waiting calls move the
 * scripted clock on, so exact milliseconds can be compared. Tests build a fresh rig, so no keys,
 * cursor or clock carry over between them.
 */
#include <gtest/gtest.h>

#include "platform/path.hpp"
#include "rig.hpp"

namespace {

using platform::headless::SpeakerEvent;
using test::make_rig;

// One extended key takes two getch calls, 0 and then 72, and kbhit has to stay true between them.
// The 'a' queued behind it must not slip in between the two.
TEST(Keyboard, ExtendedKeyComesAsZeroThenItsScanCode) {
  auto r = make_rig();
  r->m.extended(0, 72);
  r->m.key(0, 'a');
  EXPECT_TRUE(r->pc.kbhit());
  EXPECT_EQ(r->pc.getch(), 0);
  EXPECT_TRUE(r->pc.kbhit());  // the scan code still waits
  EXPECT_EQ(r->pc.getch(), 72);
  EXPECT_EQ(r->pc.getch(), 'a');
  EXPECT_FALSE(r->pc.kbhit());
}

// With no key ready, getch moves the clock to the next key's time, here 5000. Once the script
// holds no more keys it throws ScriptEnded instead of waiting for ever.
TEST(Keyboard, GetchWaitsForTheNextScriptedKey) {
  auto r = make_rig();
  r->m.key(5000, 'q');
  EXPECT_EQ(r->pc.getch(), 'q');
  EXPECT_EQ(r->m.clock_ms(), 5000);
  EXPECT_THROW(r->pc.getch(), platform::headless::ScriptEnded);
}

TEST(Keyboard, PollingLoopSleepsTickByTickButDrainingDoesNot) {
  auto r = make_rig();
  // The first empty kbhit returns at once; the second sleeps to the next tick (55 ms).
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 0);
  // A second empty poll in a row is taken for a waiting loop. A tick lasts 1000 / 18.2 = 54.9 ms,
  // so the next ones fall at 55 and 110 ms.
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 55);
  EXPECT_EQ(r->pc.clock(), 1);
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 110);
  // A delay in between means an animation is pacing itself: no sleep.
  r->pc.delay(1);
  // The clock stands at 110 + 1 = 111: the delay made this poll count as a first one again.
  EXPECT_FALSE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 111);
  // A key arriving before the tick ends the sleep at its time.
  r->m.key(130, 'k');
  // This is the second empty poll since the delay, so it would sleep until the third tick at 165
  // ms, but the key at 130 cuts that short.
  EXPECT_TRUE(r->pc.kbhit());
  EXPECT_EQ(r->m.clock_ms(), 130);
}

// Ticks are ms * 18.2 / 1000 rounded down: 54 ms gives 0.98 and so 0, 55 ms gives 1.001 and so 1.
// The last case is 100 days, 8,640,000,000 ms, which needs the LL because the product does not fit
// in 32 bits.
TEST(Clock, CountsTicksAt18Point2PerSecond) {
  auto r = make_rig();
  struct {
    int64_t ms;
    int32_t ticks;
  } cases[] = {{0, 0},
               {54, 0},
               {55, 1},
               {1000, 18},
               {10000, 182},
               {3600000, 65520},
               {24LL * 3600 * 1000 * 100, 157248000}};
  for (auto c : cases) {
    r->m.set_clock_ms(c.ms);
    EXPECT_EQ(r->pc.clock(), c.ticks) << c.ms << " ms";
  }
}

// From seed 1 the first step is 1103515245 + 12345 = 1103527590, and dividing by 65536 gives
// 16838. Any change to the generator alters each game that depends on a seed's sequence.
TEST(Random, IsTheCStandardsExampleGenerator) {
  auto r = make_rig();
  r->pc.srand(1);
  EXPECT_EQ(r->pc.rand(), 16838);
  EXPECT_EQ(r->pc.rand(), 5758);
  EXPECT_EQ(r->pc.rand(), 10113);
  // Seeding again restarts the sequence, whatever was drawn before.
  r->pc.srand(12345);
  int a = r->pc.rand();
  r->pc.srand(12345);
  EXPECT_EQ(r->pc.rand(), a);
  for (int k = 0; k < 1000; ++k) {
    int v = r->pc.rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
}

// The call with 18 neither logs a tone nor stops the 100 Hz one, while 19 is accepted. The whole
// log is compared, so a stray entry would fail as well.
TEST(Speaker, ToneBelow19HzChangesNothing) {
  auto r = make_rig();
  r->pc.sound(100);
  r->pc.sound(18);
  r->pc.nosound();
  r->pc.sound(19);
  std::vector<SpeakerEvent> want = {
      {SpeakerEvent::kTone, 100, 0}, {SpeakerEvent::kOff, 0, 0}, {SpeakerEvent::kTone, 19, 0}};
  EXPECT_EQ(r->m.speaker_log, want);
}

// The exit leaves the lambda as a way out of the program, and until_exit turns it into the status
// it carried. The tone is started first so that there is something to switch off.
TEST(Exit, SwitchesTheSpeakerOffAndCarriesTheStatus) {
  auto r = make_rig();
  r->pc.sound(440);
  int status = r->until_exit([&] { r->pc.exit(3); });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(r->m.speaker_log.back().kind, SpeakerEvent::kOff);
}

struct LineCase {
  const char* name;
  // A std::string rather than a char pointer, since the keys may include a byte 0.
  std::string typed;  // the keys, as typed
  // The buffer size handed to read_line, with the closing null counted in.
  int size;
  // The number of bytes stored, without the null.
  int result;
  std::string stored;
  std::string echo;  // what the row shows afterwards
};

// Lets a failing case be reported by its name instead of a dump of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadLine : public testing::TestWithParam<LineCase> {};

// The prompt "> " starts at column 10, so the echo begins at column 12 of row 6. The stored text
// and the echo are checked apart because they can differ.
TEST_P(ReadLine, EchoesEditsAndCuts) {
  const LineCase& c = GetParam();
  auto r = make_rig();
  r->pc.textcolor(14);
  r->pc.gotoxy(10, 6);
  r->pc.cputs("> ");
  r->m.type(0, c.typed);
  char buf[200];
  EXPECT_EQ(r->pc.read_line(buf, c.size), c.result);
  EXPECT_EQ(std::string(buf), c.stored);
  int width = 0;
  // Counts characters, not bytes, by skipping UTF-8 continuation bytes: "ét" is three bytes but
  // two columns, so columns 12 to 13 are read.
  for (unsigned char b : c.echo) width += (b & 0xC0) != 0x80;
  EXPECT_EQ(r->text(6, 12, 11 + width), c.echo);
  EXPECT_EQ(r->pc.wherex(), 1);  // Enter moved the cursor as CR LF does
  EXPECT_EQ(r->pc.wherey(), 7);
}

// In cut_to_size all 16 letters are echoed, but a size of 13 leaves room for 12 and the null. The
// extended key's literal is given its length, 5, because the 0 inside would otherwise end the
// string. The names become part of the test names, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLine,
    testing::Values(
        LineCase{"plain", "160\r", 128, 3, "160", "160"},
        LineCase{"backspace", "17\b6\r", 128, 2, "16", "16 "},
        LineCase{"backspace_on_empty", "\b\b4\r", 128, 1, "4", "4"},
        LineCase{"cut_to_size", "abcdefghijklmnop\r", 13, 12, "abcdefghijkl", "abcdefghijklmnop"},
        LineCase{"control_bytes_ignored", std::string("a\x01\tb\x7f\r"), 128, 2, "ab", "ab"},
        LineCase{"extended_key_ignored", std::string("1\0K2\r", 5), 128, 2, "12", "12"},
        LineCase{"high_bytes_kept", "\x82t\r", 128, 2, "\x82t", "ét"}),
    [](const testing::TestParamInfo<LineCase>& i) { return i.param.name; });

// The end of input is lasting: after the last line, repeated calls keep returning -1.
TEST(ReadLineEnd, EndOfInputAfterTheLastLine) {
  auto r = make_rig();
  r->m.line(0, "8");
  r->m.end_input(0);
  char buf[16];
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), 1);
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), -1);
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), -1);
}

TEST(ReadLineEnd, CtrlDOnAnEmptyLineIsTheEndOfInput) {
  auto r = make_rig();
  r->m.key(0, 4);
  char buf[16];
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), -1);
}

// The buffer has room for all 200 characters, so the limit of 127 comes from read_line itself and
// not from the size passed.
TEST(ReadLineEnd, KeepsAt127Characters) {
  auto r = make_rig();
  r->m.line(0, std::string(200, '7'));
  char buf[300];
  EXPECT_EQ(r->pc.read_line(buf, sizeof buf), 127);
}

// A path without a slash gives ".", and one whose only slash comes first gives "/" rather than an
// empty string.
TEST(ProgramDir, IsEverythingBeforeTheLastSlash) {
  struct {
    const char* path;
    const char* dir;
  } cases[] = {{"/usr/games/gorvel", "/usr/games"},
               {"/opt/a/b/gorvel-1.0", "/opt/a/b"},
               {"./gorvel", "."},
               {"gorvel", "."},
               {"/gorvel", "/"}};
  for (auto c : cases) {
    char out[64];
    platform::dir_name(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.dir) << c.path;
  }
  // Five bytes hold "/usr" and the null, so the folder "/usr/games" is cut to fit and still
  // terminated.
  char small[5];
  platform::dir_name("/usr/games/gorvel", small, sizeof small);
  EXPECT_STREQ(small, "/usr");
}

// A block of cells put as the console's memory holds them: each byte with its own colour, the
// cursor and the colour left where they were; a block off the screen changes nothing.
TEST(Puttext, PutsEachCellWithItsColourAndMovesNothing) {
  // The second block ends exactly in the last cell and must be put without scrolling. The refused
  // ones each break one bound: right 81, left 0, right before left, bottom 26.
  const struct {
    int left, top, right, bottom, put;
  } kBlocks[] = {{1, 1, 3, 2, 1}, {78, 24, 80, 25, 1}, {79, 24, 81, 25, 0},
                 {0, 1, 2, 2, 0}, {3, 2, 1, 2, 0},     {1, 25, 3, 26, 0}};
  for (const auto& c : kBlocks) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.right << "," << c.bottom);
    auto r = make_rig();
    r->pc.textcolor(5);
    r->pc.gotoxy(40, 12);
    // Room for 8 cells of a glyph byte and a colour byte; the blocks need at most 6.
    uint8_t cells[2 * 4 * 2];
    for (int k = 0; k < 8; ++k) {
      cells[2 * k] = static_cast<uint8_t>(7 + k);  // a bell and a backspace among them, as glyphs
      cells[2 * k + 1] = static_cast<uint8_t>(0x81 + k);
    }
    EXPECT_EQ(r->pc.puttext(c.left, c.top, c.right, c.bottom, cells), c.put);
    const int width = c.right - c.left + 1;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const bool in = c.put && col >= c.left && col <= c.right && row >= c.top && row <= c.bottom;
        // The cells run row by row: in the block from (78, 24) to (80, 25), cell (79, 25) has k =
        // 1 * 3 + 1 = 4. For a refused block k may be meaningless, but then it is not used.
        const int k = (row - c.top) * width + (col - c.left);
        const platform::Cell want =
            in ? platform::Cell{cells[2 * k], cells[2 * k + 1]} : platform::Cell{};
        ASSERT_EQ(r->pc.screen().at(col, row), want) << col << "," << row;
      }
    EXPECT_EQ(r->pc.wherex(), 40);
    EXPECT_EQ(r->pc.wherey(), 12);
    EXPECT_EQ(r->pc.screen().attr(), 5);
  }
}

}  // namespace
