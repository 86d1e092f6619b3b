#include "platform/replay/shelf.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Names and file times of recordings put on the shelf before a game.
struct Old {
  std::string name;
  time_t when;
  bool folder = false;
};

void put(const TempDir& d, const std::vector<Old>& old) {
  for (const Old& o : old) {
    const std::string path = d.path + "/" + o.name;
    if (o.folder)
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else
      std::ofstream(path) << "gorvel replay 1\n";
    const struct timespec t[2] = {{o.when, 0}, {o.when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
  }
}

std::vector<Old> recordings(int n, const char* year, time_t from, int first_day = 1) {
  std::vector<Old> out;
  for (int k = 0; k < n; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-01-%02d_10-00-00_%d.replay", year, first_day + k, k);
    out.push_back({name, from + 86400 * k});
  }
  return out;
}

// The names in `left` that are not among `old`.
size_t new_ones(const std::vector<std::string>& left, const std::vector<Old>& old) {
  return static_cast<size_t>(std::count_if(left.begin(), left.end(), [&old](const std::string& n) {
    return std::none_of(old.begin(), old.end(), [&n](const Old& o) { return o.name == n; });
  }));
}

constexpr time_t k2026 = 1'767'225'600, k2020 = 1'577'836'800;

TEST(Shelf, TheOnesSavedFirstGoAndNeverTheOneJustSaved) {
  struct Case {
    const char* what;
    std::vector<Old> old;
    std::vector<std::string> gone;
  } cases[] = {
      // The clock now stands behind the names and times of those kept.
      {"a clock gone back", recordings(20, "2026", k2026), {"2026-01-01_10-00-00_0.replay"}},
      // Named later than they were saved: the file's time decides.
      {"names out of order",
       [] {
         auto v = recordings(20, "2030", k2020);
         v[7].when = k2020 - 86400;
         return v;
       }(),
       {"2030-01-08_10-00-00_7.replay"}},
  };
  for (const Case& c : cases) {
    Recorded r;
    put(r.shelf, c.old);
    r.m.key(100, 'x');
    r.m.key(200, 13);
    r.m.key(300, 27);
    r.play();
    const std::vector<std::string> left = r.kept();
    EXPECT_EQ(left.size(), 20u) << c.what;
    EXPECT_EQ(new_ones(left, c.old), 1u) << c.what << ": the new recording is not kept";
    for (const std::string& g : c.gone)
      EXPECT_EQ(std::count(left.begin(), left.end(), g), 0) << c.what << ": " << g;
  }
}

TEST(Shelf, OnlyRegularFilesArePrunedAndWhatIsNotOneStopsNothing) {
  Recorded r;
  std::vector<Old> old = recordings(25, "2020", k2020, 2);
  // Named like the oldest recordings: a folder with a file in it, a link to a file elsewhere.
  old.push_back({"2020-01-01_00-00-00_0.replay", k2020 - 86400, true});
  put(r.shelf, old);
  std::ofstream(r.shelf.path + "/2020-01-01_00-00-00_0.replay/inside") << "kept";
  TempDir elsewhere;
  std::ofstream(elsewhere.path + "/target") << "kept";
  ASSERT_EQ(symlink((elsewhere.path + "/target").c_str(),
                    (r.shelf.path + "/2020-01-01_00-00-00_1.replay").c_str()),
            0);
  old.push_back({"2020-01-01_00-00-00_1.replay", 0});
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.play();
  const std::vector<std::string> left = r.kept();
  // Twenty recordings, the new one among them, and the two that are none.
  EXPECT_EQ(left.size(), 22u);
  EXPECT_TRUE(std::count(left.begin(), left.end(), "2020-01-01_00-00-00_0.replay"));
  EXPECT_TRUE(std::count(left.begin(), left.end(), "2020-01-01_00-00-00_1.replay"));
  EXPECT_EQ(new_ones(left, old), 1u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(std::count(left.begin(), left.end(), old[k].name), 0);
  EXPECT_EQ(r.shelf.read("2020-01-01_00-00-00_0.replay/inside"), "kept");
  EXPECT_EQ(elsewhere.read("target"), "kept");
}

TEST(Shelf, TheTemporaryFileOfASaveThatDiedGoesWithTheNextSave) {
  Recorded r;
  // A process that has ended, for a save it never finished.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string died = ".2020-01-01_10-00-00_0.replay." + std::to_string(dead) + ".tmp";
  const std::string alive = ".2020-01-01_10-00-00_0.replay." + std::to_string(getppid()) + ".tmp";
  put(r.shelf, {{died, k2020}, {alive, time(nullptr)}, {".notes.1.tmp", k2020}});
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.play();
  const std::vector<std::string> left = r.kept();
  EXPECT_EQ(std::count(left.begin(), left.end(), died), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), alive), 1);  // still being written
  EXPECT_EQ(std::count(left.begin(), left.end(), ".notes.1.tmp"), 1);
  EXPECT_EQ(left.size(), 3u);  // and the new recording
}

TEST(Shelf, GamesEndingInTheSameSecondAreAllKept) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.run();
  r.recording->recorder().quit(1, 0, r.pc->screen());
  TempDir one;
  ASSERT_TRUE(Shelf(one.path.c_str()).save(r.recording->recorder()));
  const std::string whole = one.read(one.names().at(0));
  for (int games : {3, 10}) {
    for (int round = 0; round < 5; ++round) {
      TempDir d;
      const Shelf into(d.path.c_str());
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      std::vector<pid_t> children;
      for (int k = 0; k < games; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
          close(go[1]);
          char b;
          (void)!read(go[0], &b, 1);  // all start saving at once
          _exit(into.save(r.recording->recorder()) ? 0 : 1);
        }
        children.push_back(pid);
      }
      close(go[0]);
      close(go[1]);
      int saved = 0;
      for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        saved += WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      EXPECT_EQ(saved, games);
      const std::vector<std::string> names = d.names();
      ASSERT_EQ(names.size(), static_cast<size_t>(games)) << games << " games, round " << round;
      for (const std::string& n : names) {
        EXPECT_TRUE(Shelf::is_recording(n.c_str())) << n;
        EXPECT_EQ(d.read(n), whole) << n;
      }
    }
  }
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
