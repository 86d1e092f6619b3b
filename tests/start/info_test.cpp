/*
 * Checks the help and version texts by letting the print functions write to a real stream and
 * reading the result back. The help is compared with the option parser, so that an option it names
 * is also one the program accepts. The version text is checked against folders built for each
 * case, in which modules are present, missing or of the wrong kind. Output that cannot be written
 * must give status 2.
 */
#include "start/info.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/modules.hpp"
#include "start/options.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// What a print function wrote, and the status it gave.
template <typename Print>
std::pair<std::string, int> printed(Print print) {
  // The print function and the reading loop share one stream, so it must be rewound in between.
  // The temporary file disappears when it is closed.
  FILE* f = std::tmpfile();
  int status = print(f);
  std::rewind(f);
  std::string text;
  // `c` is an int so that EOF stays distinct from a byte 0xFF.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return {text, status};
}

TEST(Help, NamesEveryOptionTheCommandLineTakesTheListsAndTheStatuses) {
  auto [text, status] = printed([](FILE* f) { return start::print_help(f); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.rfind("Usage: gorvel ", 0), 0u) << text;
  for (const char* option : {"--terminal", "--window", "--scores", "-h, --help", "-v, --version"}) {
    // The newline and two spaces require the option to open a line of its own, and the space after
    // it keeps a longer option from matching.
    EXPECT_NE(text.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    // And the parser takes each of them.
    std::string a0 = "gorvel", a1 = option;
    // Keeps the last word: "-h, --help" becomes "--help". In "--scores" no space is found, and
    // npos + 1 wraps to 0, so the whole string stays.
    a1 = a1.substr(a1.rfind(' ') + 1);
    char* argv[] = {a0.data(), a1.data(), nullptr};
    start::Options o;
    std::string error;
    EXPECT_TRUE(start::parse(2, argv, o, error)) << error;
  }
  for (const char* fact : {"Gorvel.sc1", "Gorvel.sc2", "$XDG_DATA_HOME/gorvel",
                           "~/.local/share/gorvel", "Exit status: 0", "; 1 when", "; 2 for"})
    EXPECT_NE(text.find(fact), std::string::npos) << fact;
  // Measures each line without its newline, so the text fits within 79 columns.
  for (size_t from = 0, to; (to = text.find('\n', from)) != std::string::npos; from = to + 1)
    EXPECT_LE(to - from, 79u) << text.substr(from, to - from);
}

TEST(Help, AnOutputThatCannotTakeItIsAFailure) {
  // On Linux this device opens normally and fails writes with "No space left on device". As the
  // stream is buffered, the failure may only show when it is flushed, so the print functions must
  // check for it before they return.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(start::print_help(full), 2);
  EXPECT_EQ(start::print_version("/nowhere/gorvel", full), 2);
  std::string err = testing::internal::GetCapturedStderr();
  std::fclose(full);
  EXPECT_NE(err.find("gorvel: cannot write the help: No space left on device\n"), std::string::npos)
      << err;
}

// A program's folder laid out as the case says, with the real sound module where it goes.
class Version : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no case runs with an
  // empty root.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }
  test::TempDir dir_{"gorvel-version"};
  // Refers to the path inside `dir_`, so it must be declared after it.
  const std::string& root_ = dir_.path;
};

TEST_F(Version, SaysWhereEachModuleIsLoadedFromOrWhyNot) {
  const std::string program = GORVEL_BINARY;
  // The real module is expected in the same folder as the built program; the cases copy it from
  // there.
  const std::string sound = program.substr(0, program.rfind('/')) + "/gorvel-sound.so";
  // In the lines, @ stands for the case's root and % for the folder an install keeps its
  // modules in, seen from a program in @/usr/games.
  struct Case {
    const char* layout;
    const char* program;
    std::vector<std::pair<const char*, bool>> files;  // where, and whether the sound module
    std::vector<const char*> lines;
  } cases[] = {
      {"beside the program",
       "build/gorvel",
       {{"@/build/gorvel-sound.so", true}},
       {"sound module: @/build/gorvel-sound.so"}},
      {"installed",
       "usr/games/gorvel",
       {{"%/gorvel-sound.so", true}, {"%/gorvel-window.so", true}},
       {"sound module: %/gorvel-sound.so",
        "window module: %/gorvel-window.so is not gorvel's window module"}},
      {"nowhere",
       "usr/games/gorvel",
       {},
       {"sound module: not found (looked beside the program and in %)",
        "window module: not found (looked beside the program and in %)"}},
      {"not a library",
       "usr/games/gorvel",
       {{"%/gorvel-sound.so", false}},
       {"sound module: %/gorvel-sound.so does not load: "}},
  };
  // `c` must be a reference: the folder number below comes from its address within `cases`, which
  // a copy would not have.
  for (const Case& c : cases) {
    // A root of its own for each case: a library once loaded stays loaded under its path.
    const std::string root = root_ + "/" + std::to_string(&c - cases);
    // Normalising works on the text alone, so it also serves the case in which none of these
    // folders exist.
    const std::string modules =
        (fs::path(root) / "usr/games" / platform::kModuleDir).lexically_normal().string();
    auto place = [&](std::string s) {
      s = std::regex_replace(s, std::regex("%"), modules);
      return std::regex_replace(s, std::regex("@"), root);
    };
    for (const auto& [where, is_sound] : c.files) {
      fs::path to = place(where);
      fs::create_directories(to.parent_path());
      // The sound module also serves as a wrong window module: it loads as a library but is not
      // the one asked for. The text file stands for a module that cannot be loaded at all.
      if (is_sound)
        fs::copy_file(sound, to);
      else
        std::ofstream(to) << "not a library\n";
    }
    // No program is placed at this path; `print_version` only gets the name from which to look for
    // the modules.
    const std::string path = root + "/" + c.program;
    auto [text, status] = printed([&](FILE* f) { return start::print_version(path.c_str(), f); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::regex_search(text, std::regex("^gorvel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
    for (const char* line : c.lines) {
      // The leading newline ties the match to the start of a line. The end is left open, because
      // the reason after "does not load: " comes from the system and is not compared.
      std::string want = "\n";
      want += place(line);
      EXPECT_NE(text.find(want), std::string::npos) << c.layout << ":\n" << text;
    }
  }
}

}  // namespace
