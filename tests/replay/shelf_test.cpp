/*
 * Checks where recordings go, what a save writes and which files a save or a prune removes,
 * working on real files in throwaway folders. Most tests lay out a shelf with chosen names and
 * file times, play a tiny scripted game on it and look at what is left. Recorded::play() ends the
 * recording and so saves into the game's own shelf, while tests that save by hand or crash stop at
 * run(), which leaves the recording open. Some tests fork, to get a dead process id, several
 * savers at once, or a real crash.
 */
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
#include <iomanip>

#include "platform/path.hpp"
#include "platform/replay/crash.hpp"
#include "recorded.hpp"

// Where recordings are kept, how they are written, and the twenty that stay.

namespace {

using platform::replay::Shelf;
using test::Recorded;
using test::TempDir;

// Sets an environment variable for the test's length.
struct Env {
  // had tells a variable that was unset from one set to the empty string, which old alone could
  // not.
  std::string name;
  std::string old;
  bool had;
  // A null v unsets the variable. The old value is copied before setenv, which may change or free
  // the text getenv points to.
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

// Midnight UTC on 1 January of each year, in seconds since 1970, used as file times.
constexpr time_t k2026 = 1'767'225'600, k2020 = 1'577'836'800;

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
    // Made anew on each turn, so one case's value is put back before the next is set. HOME stays
    // set throughout for the three cases that fall back to it.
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
  // Points rise with the date, so the best of these are also among the latest and the three
  // oldest, k = 0 to 2, have no claim to stay.
  for (int k = 0; k < 23; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "2024-06-%02d_14-03-22_%d.replay", k + 1, k * 7);
    recordings.push_back(name);
    touch(name);
  }
  // Near misses: a further extension, no full date, and no points after the last underscore. None
  // counts as a recording, so they are neither removed nor counted among the twenty.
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

TEST(Shelf, TheBestGamesOfEachDifficultyStayBesideTheTwentyLatest) {
  TempDir d;
  // A recording's header and last line, as far as pruning reads them.
  auto put_game = [&](const std::string& name, const char* difficulty, int ticks, time_t when) {
    const std::string path = d.path + "/" + name;
    std::ofstream(path) << "gorvel replay 1\nclock 0\nfrom title\ndifficulty " << difficulty
                        << "\npoints 0\n      18   1848 key     120\n"
                        << std::setw(8) << ticks << "      2 exit    1 28bf260e\n";
    // Set once the temporary stream has closed the file, since writing would move the time on
    // again.
    const struct timespec t[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), t, 0);
  };
  // Ten easy games are kept as best: nine with 101 to 109 points and, of the two with 100, the one
  // of 900 ticks. The one of 400 ticks would be the eleventh. The harder game stays with just 3
  // points, as each difficulty has its own list.
  std::vector<std::string> best, gone;
  for (int k = 0; k < 9; ++k) {
    const std::string name =
        "2020-01-0" + std::to_string(k + 1) + "_10-00-00_" + std::to_string(101 + k) + ".replay";
    put_game(name, "easy", 500, k2020 + k);
    best.push_back(name);
  }
  // Level on points: the longer game is the better.
  put_game("2020-02-01_10-00-00_100.replay", "easy", 900, k2020);
  best.push_back("2020-02-01_10-00-00_100.replay");
  put_game("2020-02-02_10-00-00_100.replay", "easy", 400, k2020);
  gone.push_back("2020-02-02_10-00-00_100.replay");
  put_game("2020-03-01_10-00-00_3.replay", "harder", 100, k2020);
  best.push_back("2020-03-01_10-00-00_3.replay");
  // A row of short tries, the twenty latest of them kept.
  std::vector<std::string> latest;
  // Each is saved a day after the one before and later than every game above, so these alone fill
  // the twenty latest. The first five fall outside them, and with 0 points and 40 ticks are not
  // among the best either.
  for (int k = 0; k < 25; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "2021-01-%02d_10-00-00_0.replay", k + 1);
    put_game(name, "easy", 40, k2020 + 86400 * (k + 1));
    (k < 5 ? gone : latest).push_back(name);
  }
  Shelf(d.path.c_str()).prune();
  const std::vector<std::string> left = d.names();
  for (const auto& n : best) EXPECT_EQ(std::count(left.begin(), left.end(), n), 1) << n;
  for (const auto& n : latest) EXPECT_EQ(std::count(left.begin(), left.end(), n), 1) << n;
  for (const auto& n : gone) EXPECT_EQ(std::count(left.begin(), left.end(), n), 0) << n;
  // 11 best and 20 latest: the best do not use up places among the twenty.
  EXPECT_EQ(left.size(), best.size() + latest.size());
}

TEST(Shelf, ARecordingIsWrittenWholeUnderItsDateAndPointsInAFolderMadeForIt) {
  TempDir d;
  // Neither this folder nor the two above it exist yet, so the save has to make the whole path.
  const std::string dir = d.path + "/state/gorvel/replays";
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  // Saves into the game's own shelf too, which gives the text that the copy saved below is
  // compared with.
  r.play();
  Shelf shelf(dir.c_str());
  char name[128];
  ASSERT_TRUE(shelf.save(r.recording->recorder(), name, sizeof name));
  EXPECT_TRUE(Shelf::is_recording(name)) << name;
  EXPECT_TRUE(std::string(name).ends_with("_0.replay")) << name;
  // The same game again in the same second gets a name of its own, after the first.
  char again[128];
  ASSERT_TRUE(shelf.save(r.recording->recorder(), again, sizeof again));
  // Cutting 7 characters takes off ".replay", so a name ending in "_0.replay" is followed by one
  // ending in "_0_2.replay".
  EXPECT_EQ(std::string(again), std::string(name).substr(0, std::strlen(name) - 7) + "_2.replay");
  EXPECT_TRUE(Shelf::is_recording(again));

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // A directory is read in no set order. Sorted, the first name leads, because '.' comes before
  // '_'.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{name, again}));  // no temporary file left
  std::ifstream in(dir + "/" + name);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), r.text());
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The folder and its files are open to their owner alone.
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

// A failed ASSERT here leaves this function but not the test that called it. The time is set last,
// as creating or writing the file would reset it.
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

// Names and file times both go up by a day per recording. first_day moves the names only: with 2
// the first is named the 2nd but still timed at `from`. The days are not carried into the next
// month, so first_day + n - 1 must stay within 31.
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

// Each case starts with a full shelf of twenty, so the game played makes twenty-one and exactly
// one has to go.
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
         // The eighth file, named 8 January, gets a time one day before the first one's, so it
         // goes although seven names are earlier.
         v[7].when = k2020 - 86400;
         return v;
       }(),
       {"2030-01-08_10-00-00_7.replay"}},
  };
  for (const Case& c : cases) {
    Recorded r;
    put(r.shelf, c.old);
    // The shortest game that is recorded: a key leaves the title, Enter starts the round and Esc
    // ends the program.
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
  // Named from 2 January on, which leaves the 1st, the earliest names of all, to the folder and
  // the link.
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
  // Listed only so that new_ones does not take the link for the new recording. It is not passed to
  // put, and its time is not used.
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
  // 25 old files and the new one make 26, so the six oldest go.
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
  // The parent process stands for another game in the middle of its save.
  const std::string alive = ".2020-01-01_10-00-00_0.replay." + std::to_string(getppid()) + ".tmp";
  // A number no process can have, which cut to a process id would name every process.
  const std::string no_pid = ".2020-01-01_10-00-00_0.replay.4294967295.tmp";
  put(r.shelf,
      {{died, k2020}, {alive, time(nullptr)}, {no_pid, time(nullptr)}, {".notes.1.tmp", k2020}});
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.play();
  const std::vector<std::string> left = r.kept();
  EXPECT_EQ(std::count(left.begin(), left.end(), died), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), no_pid), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), alive), 1);  // still being written
  EXPECT_EQ(std::count(left.begin(), left.end(), ".notes.1.tmp"), 1);
  EXPECT_EQ(left.size(), 3u);  // and the new recording
}

TEST(Shelf, ACrashDuringASaveSavesInItsStead) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  // The script runs out inside the round, so the recording is still open when the crash comes.
  r.run();
  const auto& rec = r.recording->recorder();
  // The temporary file of this process's own save, cut short by the crash.
  const std::string cut = "." + std::string(rec.began()) + "_" + std::to_string(rec.points()) +
                          ".replay." + std::to_string(getpid()) + ".tmp";
  std::ofstream(r.shelf.path + "/" + cut) << "gorvel replay 1\nprog";
  // Only notes the signal as the recording's last line; no signal is raised here.
  r.recording->recorder().crash(SIGSEGV);
  char name[128];
  ASSERT_TRUE(Shelf(r.shelf.path.c_str()).save(rec, name, sizeof name));
  // The cut file has the very name this process's save would use, yet it neither blocks the save
  // nor stays behind.
  EXPECT_EQ(r.kept(), std::vector<std::string>{name});
  EXPECT_TRUE(r.text().ends_with(" crash   11\n")) << r.text();
}

TEST(Shelf, GamesEndingInTheSameSecondAreAllKept) {
  Recorded r;
  r.m.key(100, 'x');
  r.m.key(200, 13);
  r.m.key(300, 27);
  r.run();
  // Ends the recording without saving it, so every process forked below holds the same finished
  // game.
  r.recording->recorder().quit(1, 0, r.pc->screen());
  TempDir one;
  ASSERT_TRUE(Shelf(one.path.c_str()).save(r.recording->recorder()));
  const std::string whole = one.read(one.names().at(0));
  for (int games : {3, 10}) {
    for (int round = 0; round < 5; ++round) {
      TempDir d;
      const Shelf into(d.path.c_str());
      // The pipe is a starting gate. Each child closes its own write end and blocks in read; when
      // the parent closes the last write end, all the reads return at once with end of file. A
      // child that kept its write end open would hold the gate shut.
      int go[2];
      ASSERT_EQ(pipe(go), 0);
      std::vector<pid_t> children;
      for (int k = 0; k < games; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
          close(go[1]);
          char b;
          (void)!read(go[0], &b, 1);  // all start saving at once
          // _exit keeps the child from going on with the tests and from running destructors, which
          // would remove folders the parent still uses.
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
      // Fewer files than games would mean that one save had replaced another's.
      ASSERT_EQ(names.size(), static_cast<size_t>(games)) << games << " games, round " << round;
      for (const std::string& n : names) {
        EXPECT_TRUE(Shelf::is_recording(n.c_str())) << n;
        // Every saver writes the same game, so a file cut short or mixed with another would differ
        // from this copy.
        EXPECT_EQ(d.read(n), whole) << n;
      }
    }
  }
}

TEST(Shelf, TheKeptAreListedAndFoundByNumberLastAndBest) {
  TempDir d;
  // find_replay and print_replays are given no folder and find it through this variable.
  Env state("XDG_STATE_HOME", d.path.c_str());
  const std::string dir = d.path + "/gorvel/replays";
  ASSERT_TRUE(platform::make_dirs(dir.c_str()));
  const std::filesystem::path recorded =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "replays";
  struct Game {
    const char* from;
    const char* name;
    time_t when;
  } games[] = {
      {"won-round-and-next", "2024-06-10_14-03-22_16.replay", k2020},
      {"time-out", "2024-06-13_18-30-00_0.replay", k2020 + 3},
      {"loss-with-name", "2024-06-11_20-15-00_2.replay", k2020 + 2},
  };
  for (const Game& g : games) {
    const std::string path = dir + "/" + g.name;
    std::filesystem::copy_file(recorded / (std::string(g.from) + ".replay"), path);
    const struct timespec t[2] = {{g.when, 0}, {g.when, 0}};
    utimensat(AT_FDCWD, path.c_str(), t, 0);
  }
  // Written now, so it is the latest by file time. The 99 points in its name win it no place: the
  // 16-point game is still best.
  std::ofstream(dir + "/2024-06-14_10-00-00_99.replay") << "damaged";
  // Named as recordings, but neither is one: a link to a recording and a folder.
  std::filesystem::create_symlink(dir + "/2024-06-10_14-03-22_16.replay",
                                  dir + "/2024-06-15_10-00-00_50.replay");
  std::filesystem::create_directory(dir + "/2024-06-16_10-00-00_60.replay");

  const std::vector<start::Kept> kept = start::kept_recordings(dir);
  // The latest comes first, and the link and the folder are left out.
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_TRUE(kept[0].damaged);  // the one saved last
  EXPECT_EQ(kept[1].began, "2024-06-13 18:30");
  EXPECT_EQ(kept[1].difficulty, "easy");
  // 2774 clock ticks are about 152.4 seconds, shown as 2:32 in the listing below.
  EXPECT_EQ(kept[1].ms, platform::replay::ms_of_tick(2774));
  // Places are counted within a difficulty: this game is second to the easy one with 16 points,
  // while the harder one is first with 2.
  EXPECT_EQ(kept[1].place, 2);
  EXPECT_EQ(kept[2].difficulty, "harder");
  EXPECT_EQ(kept[2].points, 2);
  EXPECT_EQ(kept[2].place, 1);
  EXPECT_EQ(kept[3].points, 16);
  EXPECT_EQ(kept[3].place, 1);

  struct Find {
    const char* which;
    std::string path;  // empty: none
  } finds[] = {
      {"last", dir + "/2024-06-13_18-30-00_0.replay"},  // the last that can be played
      {"best", dir + "/2024-06-10_14-03-22_16.replay"},
      {"3", dir + "/2024-06-11_20-15-00_2.replay"},
      {"5", ""},
      {"elsewhere.replay", "elsewhere.replay"},  // a file name is a file name
  };
  for (const Find& f : finds) {
    std::string path, error;
    EXPECT_EQ(start::find_replay(f.which, path, error), !f.path.empty()) << f.which;
    if (!f.path.empty()) {
      EXPECT_EQ(path, f.path) << f.which;
    }
  }

  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(start::print_replays(out), 0);
  // The buffer and its size are sure to be up to date only after a flush or close, and the buffer
  // is then the caller's to free.
  std::fclose(out);
  const std::string listed(text, size);
  std::free(text);
  EXPECT_NE(listed.find("   2  2024-06-13 18:30  easy             0    2:32  2\n"),
            std::string::npos)
      << listed;
}

TEST(Shelf, AFolderThatCannotBeMadeKeepsNothing) {
  TempDir d;
  // A plain file in the path makes creating the folders below it fail, whatever rights the test
  // runs with.
  std::ofstream(d.path + "/state") << "a file where the folder would be";
  Recorded r;
  Shelf shelf((d.path + "/state/gorvel/replays").c_str());
  EXPECT_FALSE(shelf.save(r.recording->recorder()));
  EXPECT_EQ(d.names(), std::vector<std::string>{"state"});
}

TEST(ShelfDeathTest, ACrashKeepsTheGameItCameInAndEndsAsTheCrashWould) {
  // Built before the death test forks, so the parent owns the folder and can read what the child
  // left in it. The parent's own copy of the game is never run.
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
  // 69 is the length of the expected text, which stops before the signal is described.
  EXPECT_EQ(p.out.line.substr(0, 69),
            "replay ran true to the recording's end, where the program crashed (si")
      << p.out.line;
}

}  // namespace
