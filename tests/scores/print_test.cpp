// `gorvel --scores` on lists the game wrote: found where the game finds them, shown as the game
// shows them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "lists.hpp"
#include "player.hpp"
#include "start/scores.hpp"

namespace {

using test::list_file;

std::string fixture_dir() {
  return GORVEL_SOURCE_DIR "/tests/scores/fixtures";
}

// Runs print_scores for a program at `program`, giving its status and its text.
std::pair<int, std::string> printed(const std::string& program) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  int status = start::print_scores(program.c_str(), out);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return {status, s};
}

// Points XDG_DATA_HOME into a folder of the test's own for as long as it lives.
struct DataHome {
  explicit DataHome(const std::string& to) {
    if (const char* v = std::getenv("XDG_DATA_HOME")) saved = v;
    setenv("XDG_DATA_HOME", to.c_str(), 1);
  }
  ~DataHome() {
    if (saved)
      setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  std::optional<std::string> saved;
};

TEST(PrintScores, AListBesideTheProgramIsShownPlaceByPlace) {
  test::TempDir dir;
  DataHome data(dir.path + "/data");
  std::filesystem::create_directories(dir.path + "/spel");
  std::filesystem::copy_file(fixture_dir() + "/Gorvel.sc1", dir.path + "/spel/Gorvel.sc1");
  auto [status, text] = printed(dir.path + "/spel/gorvel");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "Gemakkelijk: " + dir.path + "/spel/Gorvel.sc1\n" +
                      "  1  Anna           3338\n"
                      "  2  !\"#$%&'()*+,   2570\n"
                      "  3  -./012345678   1000\n"
                      "  4  9:;<=>?@ABCD    266\n"
                      "  5  Jan de Vries    266\n"
                      "  6  EFGHIJKLMNOP     26\n"
                      "  7  QRSTUVWXYZ[\\     13\n"
                      "  8  ]^_`abcdefgh     10\n"
                      "  9  ijklmnopqrst      1\n"
                      " 10  uvwxyz{|}~       -1\n"
                      " 11                 -257\n"
                      "\n"
                      "Lastiger: " +
                      dir.path + "/spel/Gorvel.sc2\n" + "   no list yet\n");
}

TEST(PrintScores, ListsInTheDataFolderAndOneThatCannotBeRead) {
  test::TempDir dir;
  DataHome data(dir.path + "/data");
  const std::string lists = dir.path + "/data/gorvel";
  std::filesystem::create_directories(lists + "/Gorvel.sc2");  // a folder in the list's place
  // A name from a strange file holding a control byte shows as its glyph, as in the game.
  test::put_bytes(lists + "/Gorvel.sc1", list_file({{"Piet\x1b[2J", 50}}));
  auto [status, text] = printed(dir.path + "/spel/gorvel");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Gemakkelijk: " + lists + "/Gorvel.sc1\n" + "  1  Piet←[2J         50\n\n" +
                      "Lastiger: " + lists + "/Gorvel.sc2\n" +
                      "   cannot be read: Is a directory\n");
}

TEST(PrintScores, AnEmptyListHasNoScoresYet) {
  test::TempDir dir;
  DataHome data(dir.path + "/data");
  std::filesystem::create_directories(dir.path + "/spel");
  test::put_bytes(dir.path + "/spel/Gorvel.sc2", {});
  auto [status, text] = printed(dir.path + "/spel/gorvel");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "Gemakkelijk: " + dir.path + "/spel/Gorvel.sc1\n   no list yet\n\n" +
                      "Lastiger: " + dir.path + "/spel/Gorvel.sc2\n   no scores yet\n");
}

}  // namespace
