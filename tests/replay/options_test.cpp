/*
 * Runs start::parse on command lines and checks either the options it fills in or the exact
 * message it refuses with, then checks that the printed help names the recording options. The
 * command lines are a table of Line values, each run as a test of its own through the Options
 * fixture.
 */
#include "start/options.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "start/info.hpp"

// The recording options of the command line.

namespace {

// Arguments after the program's name and what must come of them. The defaults are those of a
// command line without options, so an entry spells out only what differs, up to the last field it
// changes.
struct Line {
  std::vector<const char*> args;
  const char* error;  // null: accepted
  std::string replay = "";
  // 0 stands for "max".
  double speed = 1;
  bool check = false;
  bool record = true;
};

// Shows the command line in a failure, where GoogleTest would otherwise print the object's bytes.
void PrintTo(const Line& l, std::ostream* os) {
  for (const char* a : l.args) *os << a << ' ';
}

// The table's tests run as suite "Lines/Options", so the plain TEST further down can use the name
// Options without this fixture.
class Options : public testing::TestWithParam<Line> {};

TEST_P(Options, AreReadOrRefusedBeforeAnythingIsShown) {
  // Laid out as main gets it, with the program's name first but no null pointer after the last
  // argument: parse has to go by the count.
  std::vector<char*> argv = {const_cast<char*>("gorvel")};
  for (const char* a : GetParam().args) argv.push_back(const_cast<char*>(a));
  start::Options o;
  std::string error;
  const bool ok = start::parse(static_cast<int>(argv.size()), argv.data(), o, error);
  // After a refusal only the message counts; the options are not looked at.
  if (GetParam().error) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, GetParam().error);
    return;
  }
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(o.replay, GetParam().replay);
  // Exact comparison works because the speeds in the table, such as 0.25 and 64, have exact binary
  // values.
  EXPECT_EQ(o.speed, GetParam().speed);
  EXPECT_EQ(o.check, GetParam().check);
  EXPECT_EQ(o.record, GetParam().record);
}

// No name generator is given, so the tests are numbered by position and an entry put in the middle
// renumbers those after it. "--replay" takes whatever follows as its file, even "--check".
// "--speed" may come before "--replay", so whether they go together can be judged only once all
// arguments are read. "nan" is listed because it is neither below 0.25 nor above 64, and a check
// for those two alone would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Lines, Options,
    testing::Values(Line{{}, nullptr}, Line{{"--no-record"}, nullptr, "", 1, false, false},
                    Line{{"--replay", "a.replay"}, nullptr, "a.replay"},
                    Line{{"--replay=a.replay", "--speed", "0.25"}, nullptr, "a.replay", 0.25},
                    Line{{"--speed=64", "--replay", "a.replay"}, nullptr, "a.replay", 64},
                    Line{{"--replay", "a.replay", "--speed", "max"}, nullptr, "a.replay", 0},
                    Line{{"--replay", "a.replay", "--check"}, nullptr, "a.replay", 1, true},
                    Line{{"--replay", "--check"}, nullptr, "--check"},  // a file may have any name
                    Line{{"--replay"}, "--replay needs a value; see 'gorvel --help'"},
                    Line{{"--replay="}, "--replay needs a file"},
                    Line{{"--replay", "a", "--speed", "100"},
                         "--speed takes a number from 0.25 to 64, or max, not '100'"},
                    Line{{"--replay", "a", "--speed", "0.1"},
                         "--speed takes a number from 0.25 to 64, or max, not '0.1'"},
                    Line{{"--replay", "a", "--speed", "2x"},
                         "--speed takes a number from 0.25 to 64, or max, not '2x'"},
                    Line{{"--replay", "a", "--speed", "nan"},
                         "--speed takes a number from 0.25 to 64, or max, not 'nan'"},
                    Line{{"--speed", "2"}, "--speed goes with --replay FILE"},
                    Line{{"--check"}, "--check goes with --replay FILE"},
                    Line{{"--window", "--replay", "a", "--terminal"}, nullptr, "a"},
                    Line{{"--replayx", "a"}, "unknown option '--replayx'; see 'gorvel --help'"},
                    Line{{"--replays", "a"}, "unexpected argument 'a'; see 'gorvel --help'"}));

TEST(Options, TheHelpTellsTheRecordingOptions) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  ASSERT_EQ(start::print_help(f), 0);
  // The stream sets text and size for good when it is closed, so this comes before they are read.
  // The buffer is then the caller's to free.
  std::fclose(f);
  const std::string help(text, size);
  std::free(text);
  for (const char* option : {"--no-record", "--replay FILE", "--speed N", "--check", "--replays",
                             "~/.local/state/gorvel/replays"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
