#include "platform/replay/shelf.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "platform/replay/crash.hpp"
#include "recorded.hpp"

// Where recordings are kept, how they are written, and the twenty that stay.

namespace {

using platform::replay::Shelf;
using test::Recorded;
using test::TempDir;

// Sets an environment variable for the test's length.
struct Env {
  std::string name;
  std::string old;
  bool had;
  Env(const char* n, const char* v) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (had) old = o;
    if (v)
      setenv(n, v, 1);
    else
      unsetenv(n);
  }
  ~Env() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(Shelf, LivesInTheStateFolderAndIgnoresOneThatIsNoAbsolutePath) {
  TempDir d;
  const std::string home = d.path + "/home", state = d.path + "/state";
  Env home_env("HOME", home.c_str());
  const std::string by_default = home + "/.local/state/gorvel/replays";
  struct Case {
    const char* state;
    std::string dir;
  } cases[] = {
      {state.c_str(), state + "/gorvel/replays"},
      {nullptr, by_default},
      {"", by_default},
      {"state", by_default},
  };
  for (const Case& c : cases) {
    Env state_env("XDG_STATE_HOME", c.state);
    char dir[PATH_MAX];
    ASSERT_TRUE(Shelf::locate(dir, sizeof dir));
    EXPECT_EQ(dir, c.dir) << (c.state ? c.state : "(unset)");
  }
}

TEST(Shelf, KeepsTheTwentyLatestAndTouchesNothingElse) {
  TempDir d;
  auto touch = [&](const std::string& name) { std::ofstream(d.path + "/" + name) << "x"; };
  std::vector<std::string> recordings;
  for (int k = 0; k < 23; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "2024-06-%02d_14-03-22_%d.replay", k + 1, k * 7);
    recordings.push_back(name);
    touch(name);
  }
  for (const char* other : {"notes.txt", "2024-06-01_14-03-22_5.replay.txt", "1999.replay",
                            "2024-06-01_14-03-22_.replay"})
    touch(other);
  Shelf(d.path.c_str()).prune();
  std::vector<std::string> left = d.names();
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(std::count(left.begin(), left.end(), recordings[k]), 0) << recordings[k];
  for (int k = 3; k < 23; ++k)
    EXPECT_EQ(std::count(left.begin(), left.end(), recordings[k]), 1) << recordings[k];
  EXPECT_EQ(left.size(), 20u + 4u);
}

TEST(Shelf, ARecordingIsWrittenWholeUnderItsDateAndPointsInAFolderMadeForIt) {
  TempDir d;
  const std::string dir = d.path + "/state/gorvel/replays";
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.play();
  Shelf shelf(dir.c_str());
  char name[128];
  ASSERT_TRUE(shelf.save(r.recording->recorder(), name, sizeof name));
  EXPECT_TRUE(Shelf::is_recording(name)) << name;
  EXPECT_TRUE(std::string(name).ends_with("_0.replay")) << name;
  // The same game again in the same second gets a name of its own, after the first.
  char again[128];
  ASSERT_TRUE(shelf.save(r.recording->recorder(), again, sizeof again));
  EXPECT_EQ(std::string(again), std::string(name).substr(0, std::strlen(name) - 7) + "_2.replay");
  EXPECT_TRUE(Shelf::is_recording(again));

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{name, again}));  // no temporary file left
  std::ifstream in(dir + "/" + name);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), r.text());
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Shelf, AFolderThatCannotBeMadeKeepsNothing) {
  TempDir d;
  std::ofstream(d.path + "/state") << "a file where the folder would be";
  Recorded r;
  Shelf shelf((d.path + "/state/gorvel/replays").c_str());
  EXPECT_FALSE(shelf.save(r.recording->recorder()));
  EXPECT_EQ(d.names(), std::vector<std::string>{"state"});
}

TEST(ShelfDeathTest, ACrashKeepsTheGameItCameInAndEndsAsTheCrashWould) {
  auto r = std::make_unique<Recorded>();
  r->m.key(100, 'x');
  r->m.key(200, 13);
  r->m.extended(300, 72);
  EXPECT_EXIT(
      {
        r->run();  // the script runs out in the round, which goes on
        r->recording->save_on_crash();
        raise(SIGABRT);
      },
      testing::KilledBySignal(SIGABRT), "");
  ASSERT_EQ(r->kept().size(), 1u);
  const std::string text = r->text();
  EXPECT_TRUE(text.ends_with(" crash   6\n")) << text;
  test::PlayedBack p(text);
  EXPECT_EQ(p.out.line.substr(0, 69),
            "replay ran true to the recording's end, where the program crashed (si")
      << p.out.line;
}

}  // namespace
