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

// The macro has to be a string literal supplied by the build, since it is joined to the path at
// compile time.
std::string fixture_dir() {
  return GORVEL_SOURCE_DIR "/tests/scores/fixtures";
}

// Runs print_scores for a program at `program`, giving its status and its text.
std::pair<int, std::string> printed(const std::string& program) {
  // The program itself need not exist, and no test here creates one: its path only tells
  // find_lists which folder to look in first.
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  start::ScoreLists lists;
  start::find_lists(program.c_str(), lists);
  int status = start::print_scores(lists, out);
  // Closing the stream comes before text and size are used, because only a flush or close brings
  // them up to date. The buffer is the caller's to free once it has been copied.
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return {status, s};
}

// Points XDG_DATA_HOME into a folder of the test's own for as long as it lives.
struct DataHome {
  explicit DataHome(const std::string& to) {
    // The value is copied because the setenv that follows may overwrite what getenv points to. An
    // empty optional means the variable was not set, which the destructor restores with unsetenv;
    // a variable set to nothing is kept apart from that.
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

// Several scores hold bytes that the file format or a text mode could upset: 2570 is 0x0A0A, 3338
// is 0x0D0A, 13 is 0x000D and 26 is 0x001A. The last two are negative, so the two bytes are read
// as a signed number: 0xFEFF gives -257. The names from place 2 on run through the printable
// characters from ! to ~, with Jan de Vries between them. The missing harder list is no failure,
// so the status stays 0.
TEST(PrintScores, AListBesideTheProgramIsShownPlaceByPlace) {
  test::TempDir dir;
  DataHome data(dir.path + "/data");
  std::filesystem::create_directories(dir.path + "/spel");
  std::filesystem::copy_file(fixture_dir() + "/Gorvel.sc1", dir.path + "/spel/Gorvel.sc1");
  auto [status, text] = printed(dir.path + "/spel/gorvel");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "The lists beside the program.\n\nGemakkelijk: " + dir.path +
                      "/spel/Gorvel.sc1\n" +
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
  // One unreadable list makes the status 1, yet the other is still printed in full. Sent raw, the
  // bytes ESC [2J in the name would clear a terminal; shown as a glyph, the control byte has no
  // such effect and takes one column of the name.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Your own lists, in your data folder.\n\nGemakkelijk: " + lists +
                      "/Gorvel.sc1\n" + "  1  Piet←[2J         50\n\n" + "Lastiger: " + lists +
                      "/Gorvel.sc2\n" + "   cannot be read: Is a directory\n");
}

TEST(PrintScores, AnEmptyListHasNoScoresYet) {
  test::TempDir dir;
  DataHome data(dir.path + "/data");
  std::filesystem::create_directories(dir.path + "/spel");
  // A file of no bytes still counts as a list, so the harder one alone settles the folder for
  // both. The output keeps the two states apart: the absent easy list is "no list yet", the empty
  // harder one "no scores yet".
  test::put_bytes(dir.path + "/spel/Gorvel.sc2", {});
  auto [status, text] = printed(dir.path + "/spel/gorvel");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "The lists beside the program.\n\nGemakkelijk: " + dir.path +
                      "/spel/Gorvel.sc1\n   no list yet\n\n" + "Lastiger: " + dir.path +
                      "/spel/Gorvel.sc2\n   no scores yet\n");
}

// A list of either kind beside the program wins over the data folder, and only the two list names
// count. Without one, XDG_DATA_HOME is used if it is an absolute path, with gorvel added; unset,
// empty or relative, it gives way to .local/share under HOME.
TEST(ScoreDir, BesideTheProgramWhenAListIsThereElseInTheDataFolder) {
  test::TempDir dir;
  const std::string spel = dir.path + "/spel";
  struct {
    const char* what;
    const char* beside;  // a file already beside the program, or none
    const char* xdg;     // XDG_DATA_HOME, or unset
    std::string want;
  } cases[] = {
      {"an easy list beside the program", "Gorvel.sc1", "/elders", spel},
      {"a harder list beside the program", "Gorvel.sc2", "/elders", spel},
      {"another file is no list", "Andere.lst", "/elders", "/elders/gorvel"},
      {"none: the data folder", nullptr, "/elders", "/elders/gorvel"},
      {"no data folder set: the default under home", nullptr, nullptr,
       dir.path + "/home/.local/share/gorvel"},
      {"an empty setting is no setting", nullptr, "", dir.path + "/home/.local/share/gorvel"},
      {"a relative one neither", nullptr, "relatief", dir.path + "/home/.local/share/gorvel"},
  };
  // The value given here does not matter, as each case sets or unsets the variable itself. The
  // object is there to put the caller's setting back when the test ends.
  DataHome data("");
  const char* home = std::getenv("HOME");
  // Copied before HOME is changed, since the pointer from getenv may not outlive the setenv below.
  const std::string saved_home = home ? home : "";
  setenv("HOME", (dir.path + "/home").c_str(), 1);
  for (const auto& c : cases) {
    // The folder is emptied for each case, or a list put there by an earlier one would decide the
    // later ones too.
    std::filesystem::remove_all(spel);
    std::filesystem::create_directories(spel);
    if (c.beside) test::put_bytes(spel + "/" + c.beside, {});
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(start::score_dir((spel + "/gorvel").c_str()), c.want) << c.what;
    // The folder is worked out a second time through find_lists, the way printed does it, so the
    // two routes cannot drift apart unnoticed.
    start::ScoreLists lists;
    start::find_lists((spel + "/gorvel").c_str(), lists);
    EXPECT_EQ(lists.dir, c.want) << c.what << ": --scores and the game agree";
  }
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
