#include <gtest/gtest.h>

#include <string>

#include "platform/replay/lines.hpp"
#include "start/replay.hpp"

// The text of a recording read back: every kind of line, and for a damaged or foreign file one
// line naming the line at fault.

namespace {

using platform::replay::Kind;

// Five lines, and the expected messages count on that: a header line added here moves the line
// numbers in them.
constexpr const char* kHead =
    "gorvel replay 1\nprogram 1.0.0\nseed 1700000000\nclock 0\nfrom title\n";

// The first number of a line is its tick, the second the calls made since the line before, which
// the reader adds up: 1804, then 5 more gives 1809, then 1 more 1810. The last line's 1840
// therefore holds only if the steps of all the lines before it were added correctly.
TEST(Format, EveryKindOfLineReadsBack) {
  const std::string text = std::string(kHead) +
                           "# tick  calls what\n"
                           "      18   1804 key     120  # 'x'\n"
                           "      27      5 key     0 72 13\n"
                           "      27      1 clock\n"
                           "      36      2 clock   8\n"
                           "      36      0 eof\n"
                           "      40      3 time    1700000004\n"
                           "      41      1 read    Gorvel.sc1 3 41ff0a\n"
                           "      41      1 read    Gorvel.sc2 -2\n"
                           "      42      1 write   Gorvel.sc1 failed 15 0123abcd\n"
                           "      42      1 picture no\n"
                           "      42      0 round   89abcdef\n"
                           "      44      7 exit    1 6448df9b\n";
  platform::replay::Recording r;
  std::string error;
  ASSERT_TRUE(platform::replay::read(text, r, error)) << error;
  EXPECT_EQ(r.seed, 1700000000);
  // The line starting with '#' is not among the twelve, nor are the header lines.
  ASSERT_EQ(r.lines.size(), 12u);
  const auto& l = r.lines;
  EXPECT_EQ(l[0].kind, Kind::kKey);
  EXPECT_EQ(l[0].call, 1804u);
  // Copies the bytes into a vector so that they can be compared with a literal list.
  const auto bytes = [&r](const platform::replay::Line& line) {
    const auto b = r.bytes(line);
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  EXPECT_EQ(bytes(l[1]), (std::vector<uint8_t>{0, 72, 13}));
  // The tick written on a run is that of its last reading: 8 readings ending at 36 begin at 36 - 8
  // + 1 = 29. The calls column is the distance between readings, and also from the line before to
  // the first: 1810 + 2 = 1812.
  EXPECT_EQ(l[3].count, 8u);  // readings 29 to 36, two calls apart, from call 1812 on
  EXPECT_EQ(l[3].call, 1812u);
  // Seven steps of two calls after the first reading: 1812 + 7 * 2 = 1826.
  EXPECT_EQ(l[3].last_call(), 1826u);
  EXPECT_EQ(l[4].call, 1826u);  // the line after a run counts from its last reading
  EXPECT_EQ(l[5].value, 1700000004);
  EXPECT_EQ(r.name(l[6]), "Gorvel.sc1");
  EXPECT_EQ(bytes(l[6]), (std::vector<uint8_t>{0x41, 0xff, 0x0a}));
  EXPECT_EQ(l[7].value, -2);  // there, but not to be read
  // "failed" is read as value 0, while the size and checksum after it are still kept.
  EXPECT_EQ(l[8].value, 0);
  EXPECT_EQ(l[8].made, 15);
  EXPECT_EQ(l[8].sum, 0x0123abcdu);
  EXPECT_EQ(l[9].value, 0);
  EXPECT_EQ(l[10].sum, 0x89abcdefu);
  EXPECT_EQ(l[11].kind, Kind::kExit);
  EXPECT_EQ(l[11].call, 1840u);
}

// The words of a line are found eight bytes at a time across runs of spaces: runs of every
// length round a word's edge, tabs and carriage returns among them, and a comment right after
// them, read as the plain line does.
TEST(Format, BlanksOfAnyKindAndLengthSeparateTheWords) {
  // One key line with three bytes. The variants below must give the same call count and bytes.
  const std::string plain = "18 1804 key 120 0 72\n";
  const std::string blanks[] = {
      "18 1804 key 120 0 72\n",
      "                18 1804 key 120 0 72\n",
      "       18        1804         key  120 0 72\n",
      "18\t1804\t\tkey        \t       120 0 72\r\n",
      "        \t18 1804 key 120 0 72                \n",
      "18 1804 key 120 0 72        # 'x' Up\n",
      "18 1804 key 120 0 72#        \n",
      "18 1804 key 120 \r      0 72 \t\r\n",
      "18 1804 key 120 0 72",
  };
  // Uses EXPECT, as ASSERT needs a function returning void. A failed read still returns its
  // recording, so the caller checks the number of lines before it takes the first. The newline put
  // before the exit line ends a body that has none of its own; after the other bodies it leaves an
  // empty line, which must be accepted.
  const auto read = [](const std::string& body) {
    platform::replay::Recording r;
    std::string error;
    EXPECT_TRUE(
        platform::replay::read(std::string(kHead) + body + "\n44 7 exit 1 6448df9b\n", r, error))
        << error << " in '" << body << "'";
    return r;
  };
  const platform::replay::Recording want = read(plain);
  for (const std::string& body : blanks) {
    const platform::replay::Recording got = read(body);
    ASSERT_EQ(got.lines.size(), want.lines.size()) << body;
    EXPECT_EQ(got.lines[0].call, want.lines[0].call) << body;
    const auto b = got.bytes(got.lines[0]);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), (std::vector<uint8_t>{120, 0, 72})) << body;
  }
}

// A text that must not load, with the whole message expected for it. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct Damage {
  const char* name;
  std::string text;
  const char* error;
};

// GoogleTest finds this by the argument's type and prints the name instead of the bytes of the
// object.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

class Damaged : public testing::TestWithParam<Damage> {};

// Loading alone must refuse the text. The message is compared whole, so a change of wording in the
// reader has to be made in the table too.
TEST_P(Damaged, GivesOneLineNamingTheLineAtFault) {
  start::Playback p;
  std::string error;
  EXPECT_FALSE(p.load_text(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

// A well-formed last line, added so that the fault under test is the one reported. The cases about
// a missing or incomplete end leave it out.
const std::string kEnd = "       5     1 exit    1 00000000\n";

INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    testing::Values(
        Damage{"empty", "", "line 1: not a gorvel replay (an empty file)"},
        Damage{"foreign", "P1\n2 2\n", "line 1: not a gorvel replay"},
        Damage{"binary", std::string("gorvel replay 1\n\0\1", 18),
               "line 1: not a gorvel replay (a binary file)"},
        Damage{"a_later_format", "gorvel replay 2\n",
               "line 1: recorded in format '2'; this program reads format 1"},
        Damage{"an_unknown_header", std::string(kHead) + "colour blue\n" + kEnd,
               "line 6: 'colour' is not a header this program knows"},
        Damage{"a_header_twice", std::string(kHead) + "seed 4\n" + kEnd,
               "line 6: a second 'seed' line"},
        Damage{"no_start", "gorvel replay 1\nseed 4\n" + kEnd,
               "line 3: the header says nothing of where it starts ('from')"},
        Damage{"an_unknown_kind", std::string(kHead) + "       5     1 kye     13\n" + kEnd,
               "line 6: 'kye' is not a kind of line this program knows"},
        Damage{"a_key_beyond_a_byte", std::string(kHead) + "       5     1 key     256\n" + kEnd,
               "line 6: key '256' is not a number from 0 to 255"},
        Damage{"a_negative_tick", std::string(kHead) + "      -5     1 key     13\n" + kEnd,
               "line 6: tick '-5' is not a number from 0 to 2147483647"},
        Damage{"a_run_from_before_the_start",
               std::string(kHead) + "       5     2 clock   7\n" + kEnd,
               "line 6: run of readings '7' is not a number from 1 to 6"},
        Damage{"a_clock_going_back",
               std::string(kHead) + "       5     2 clock\n       5     2 clock\n" + kEnd,
               "line 7: a clock reading not after the one before"},
        Damage{"a_short_read",
               std::string(kHead) + "       5     1 read    Gorvel.sc1 3 41ff\n" + kEnd,
               "line 6: the content read is not 3 bytes in hexadecimal"},
        Damage{"a_read_with_a_directory",
               std::string(kHead) + "       5     1 read    ../etc/passwd -1\n" + kEnd,
               "line 6: '../etc/passwd' is not a file name without a directory"},
        Damage{"a_bad_checksum", std::string(kHead) + "       5     1 round   xyz\n" + kEnd,
               "line 6: checksum 'xyz' is not 8 hexadecimal digits"},
        Damage{"a_value_missing", std::string(kHead) + "       5     1 exit    1\n",
               "line 6: 'exit' takes 2 values, not 1"},
        Damage{"cut_short", std::string(kHead) + "       5     1 key     13\n",
               "line 7: the recording stops without its end (cut short?)"},
        Damage{"a_line_after_the_end", std::string(kHead) + kEnd + "       5     1 key     13\n",
               "line 7: a line after the recording's end"},
        Damage{"a_menu_start_without_its_state", "gorvel replay 1\nseed 4\nfrom menu\n" + kEnd,
               "line 3: a recording from the menu needs the state it starts from"},
        Damage{"a_state_off_the_field",
               "gorvel replay 1\nfrom menu\nstate Nx=170 Ny=8 Nm=21 Ndx=0 Ndy=0 Deel=8 Eigen=0 "
               "vorig=0 rand=1\n" +
                   kEnd,
               "line 3: the state holds values the game cannot have"},
        Damage{"a_state_with_too_many_mines",
               "gorvel replay 1\nfrom menu\nstate Nx=16 Ny=8 Nm=200 Ndx=0 Ndy=0 Deel=8 Eigen=0 "
               "vorig=0 rand=1\n" +
                   kEnd,
               "line 3: the state holds values the game cannot have"},
        Damage{"a_state_without_its_generator",
               "gorvel replay 1\nfrom menu\nstate Nx=16 Ny=8 Nm=16 Ndx=0 Ndy=0 Deel=8 Eigen=0 "
               "vorig=0\n" +
                   kEnd,
               "line 3: the state has no rand"}),
    [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

// Text that reaches a terminal from a hostile file: no byte that a terminal acts on, nothing
// long, and the words still recognisable.
TEST(Format, AHostileFileIsToldOfSafelyAndBriefly) {
  // Sets the window title, switches to the alternate screen and hides the cursor, on a terminal
  // that receives it raw.
  const std::string osc = "\033]0;PWNED\007\033[?1049h\033[?25l";
  struct Case {
    const char* what;
    std::string text;
    // Control bytes must come out as visible text such as \x1b, and the ten megabytes of 'A' as a
    // beginning followed by dots. The letter beyond ASCII, bytes c3 ab, must stay as it is.
    const char* shows;  // a part of the message
  } cases[] = {
      {"a first line", "gorvel replay " + osc + "\n", "'\\x1b]0;PWNED\\x07\\x1b[?1049h\\x1b[?25l'"},
      {"a kind of line", std::string(kHead) + "5 1 k\033]52;c;aGk=\007 13\n" + kEnd,
       "'k\\x1b]52;c;aGk=\\x07'"},
      {"a header", std::string(kHead) + "x\233" + "2J 1\n" + kEnd, "'x\\x9b2J'"},
      {"a C1 control in UTF-8", std::string(kHead) + "x\302\233" + "2J 1\n" + kEnd,
       "'x\\xc2\\x9b2J'"},
      {"a state", "gorvel replay 1\nfrom menu\nstate Nx=16" + osc + "\n" + kEnd, "'Nx=16\\x1b]0;"},
      {"a long first line", "gorvel replay " + std::string(10 << 20, 'A') + "\n", "AAA..."},
      {"letters beyond ASCII", std::string(kHead) + "kleur\303\253 1\n" + kEnd, "'kleur\303\253'"},
  };
  for (const Case& c : cases) {
    start::Playback p;
    std::string error;
    EXPECT_FALSE(p.load_text(c.text, error)) << c.what;
    EXPECT_LT(error.size(), 200u) << c.what;
    EXPECT_NE(error.find(c.shows), std::string::npos) << c.what << ": " << error;
    // Bytes from 0x80 up are let through here because UTF-8 letters are made of them. The
    // exception is c2 followed by 80 to 9f, which encodes a C1 control; the case with a lone 9b
    // relies on its expected text instead.
    for (size_t k = 0; k < error.size(); ++k) {
      const auto b = static_cast<uint8_t>(error[k]);
      const bool c1 = b == 0xc2 && k + 1 < error.size() &&
                      static_cast<uint8_t>(error[k + 1]) >= 0x80 &&
                      static_cast<uint8_t>(error[k + 1]) < 0xa0;
      EXPECT_TRUE(b >= 0x20 && b != 0x7f && !c1) << c.what << ": byte " << int{b} << " at " << k;
    }
  }
}

// Call counts a real game cannot make, in a few bytes: refused before any of it is played.
TEST(Format, NoShortFileMakesLongWork) {
  // The first two bodies claim too many calls for tick 40: 4294967295 at once, or 40 readings
  // 4000000 apart, which come to 160000000. The third puts its ticks near the highest allowed, so
  // that the limit by time no longer stops it and the one by the recording's size must.
  struct Case {
    const char* what;
    std::string body;
    const char* error;
  } cases[] = {
      {"calls far beyond the ticks", "      40 4294967295 key 13\n      41 4294967295 key 13\n",
       "line 6: more calls than a game makes in the time the recording has gone on"},
      {"a run of readings each far apart", "      40 4000000 clock 40\n",
       "line 6: more calls than a game makes in the time the recording has gone on"},
      {"ticks far on with calls to match",
       "2147483600 4294967295 key 13\n2147483647 4294967295 key 13\n",
       "line 6: more calls than a recording of this size holds"},
  };
  for (const Case& c : cases) {
    start::Playback p;
    std::string error;
    EXPECT_FALSE(p.load_text(std::string(kHead) + c.body + kEnd, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
