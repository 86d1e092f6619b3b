#include <gtest/gtest.h>

#include <filesystem>

#include "platform/replay/lines.hpp"
#include "recorded.hpp"

// A playback shows what the player saw: every screen the real game shows, played with the
// recording's keys at their times on the test machine, is shown by the playback of it, in the
// same order, and no other.

namespace {

namespace fs = std::filesystem;
using platform::replay::Kind;

const fs::path kDir = fs::path(__FILE__).parent_path().parent_path() / "replays";

// The test machine, noting each screen it is shown when it differs from the one before, and
// when.
struct Watching : platform::headless::Machine {
  std::vector<std::pair<int64_t, std::string>> shown;
  void present(const platform::Screen& s, const platform::ShowState&) override {
    std::string now = test::all_rows(s);
    if (shown.empty() || shown.back().second != now) shown.emplace_back(now_ms(), std::move(now));
  }
  // The screens that stood long enough for a player to read them, and the last: what an
  // animation shows on the way depends on the moments the machine is shown the screen.
  std::vector<std::string> seen() const {
    std::vector<std::string> out;
    for (size_t k = 0; k < shown.size(); ++k)
      if (k + 1 == shown.size() || shown[k + 1].first - shown[k].first >= kReadable)
        if (out.empty() || out.back() != shown[k].second) out.push_back(shown[k].second);
    return out;
  }
  static constexpr int64_t kReadable = 150;
};

// The real game given the recording's keys, calendar and score files at the recording's times.
std::vector<std::string> real_game(const platform::replay::Recording& r) {
  Watching m;
  m.calendar = r.seed;
  platform::headless::MemFiles files;
  for (const platform::replay::Line& l : r.lines) {
    const int64_t at = platform::replay::ms_of_tick(l.tick);
    if (l.kind == Kind::kKey)
      for (uint8_t b : r.bytes(l)) m.key(at, b);
    else if (l.kind == Kind::kEof)
      m.end_input(at);
    else if (l.kind == Kind::kRead && l.value >= 0 && !files.files.contains(std::string(r.name(l))))
      files.files["/game/" + std::string(r.name(l))].assign(r.bytes(l).begin(), r.bytes(l).end());
  }
  platform::Pc pc(m, m, files, "/game/gorvel");
  auto g = std::make_unique<game::Gorvel>(pc);
  try {
    g->main();
  } catch (const platform::Exit&) {
  } catch (const platform::headless::ScriptEnded&) {
  }
  return m.seen();
}

std::vector<std::string> played_back(const std::string& text) {
  Watching m;
  start::Playback p;
  std::string error;
  EXPECT_TRUE(p.load_text(text, error)) << error;
  const start::Outcome out = p.run(&m, &m, "/game/gorvel", 1);
  EXPECT_TRUE(out.line.starts_with("replay ran true")) << out.line;
  return m.seen();
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void same_screens(const std::string& text, const std::string& what) {
  platform::replay::Recording r;
  std::string error;
  ASSERT_TRUE(platform::replay::read(text, r, error)) << error;
  const std::vector<std::string> real = real_game(r), shown = played_back(text);
  for (size_t k = 0; k < std::min(real.size(), shown.size()); ++k)
    if (shown[k] != real[k]) {
      // The first row that differs says enough.
      std::stringstream a(shown[k]), b(real[k]);
      std::string ra, rb;
      int row = 0;
      while (std::getline(a, ra) && std::getline(b, rb) && ra == rb) ++row;
      FAIL() << what << ": screen " << k + 1 << " of " << real.size() << ", line " << row + 1
             << " of its text and colours:\n  shown " << ra << "\n  seen  " << rb;
    }
  EXPECT_EQ(shown.size(), real.size()) << what;
}

TEST(Screens, EveryScreenOfARecordedGameIsShownInItsPlayback) {
  for (const auto& e : fs::directory_iterator(kDir))
    if (e.path().extension() == ".replay")
      same_screens(read_file(e.path()), e.path().filename().string());
}

TEST(Screens, ANameTypedInOneBurstIsEchoedAndEditedAsItWasTyped) {
  test::Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.extended(300, 72);
  r.m.key(80'000, 'x');  // the round lost to the clock
  r.m.type(81'000, "Alice");
  r.m.type(83'000, "\b\bx");
  r.m.key(85'000, 13);
  r.m.key(86'000, 'n');
  EXPECT_EQ(r.play(), 0);
  const std::string text = r.text();
  ASSERT_NE(text.find(" key     65 108 105 99 101  #"), std::string::npos) << text;
  same_screens(text, "a name typed in one burst");
}

}  // namespace
