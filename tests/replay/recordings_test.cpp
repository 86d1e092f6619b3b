#include <gtest/gtest.h>

#include <filesystem>

#include "recorded.hpp"

// The games in tests/replays, recorded by playing the real program in a terminal. Each must run
// true on the game as it is now and end on the screen the terminal showed and the score file
// the game left on disk, kept beside it: NAME.screen, NAME.Gorvel.sc1 or NAME.Gorvel.sc2.

namespace {

namespace fs = std::filesystem;

// Found from the source tree the tests were built from, whatever folder they run in.
const fs::path kDir = GORVEL_SOURCE_DIR "/tests/replays";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trimmed_rows(const std::string& text) {
  std::stringstream in(text), out;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  return out.str();
}

std::vector<std::string> recordings() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kDir))
    if (e.path().extension() == ".replay") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Recordings : public testing::TestWithParam<std::string> {};

TEST_P(Recordings, RunTrueToTheScreenAndScoreFileTheyEndedOn) {
  const std::string name = GetParam();
  test::PlayedBack p(read_file(kDir / (name + ".replay")));
  ASSERT_TRUE(p.loaded) << p.error;
  EXPECT_TRUE(p.ran_true()) << p.out.line;
  EXPECT_EQ(trimmed_rows(p.screen() + "\n"), trimmed_rows(read_file(kDir / (name + ".screen"))));

  size_t lists = 0;
  for (const auto& e : fs::directory_iterator(kDir)) {
    const std::string file = e.path().filename().string();
    if (!file.starts_with(name + ".Gorvel.")) continue;
    ++lists;
    const std::string list = file.substr(name.size() + 1);
    ASSERT_TRUE(p.playback.written().contains(list)) << list;
    const std::string want = read_file(e.path());
    EXPECT_EQ(p.playback.written().at(list), std::vector<uint8_t>(want.begin(), want.end()))
        << list;
  }
  EXPECT_EQ(p.playback.written().size(), lists);
}

INSTANTIATE_TEST_SUITE_P(Games, Recordings, testing::ValuesIn(recordings()),
                         [](const testing::TestParamInfo<std::string>& i) {
                           std::string n = i.param;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
