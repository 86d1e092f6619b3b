// Two games on one list: both may read it and ask for a name before either writes; each
// write then reads the list afresh, so no entry is lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "lists.hpp"
#include "platform/files.hpp"
#include "platform/headless/machine.hpp"
#include "player.hpp"

namespace {

using test::Bytes;
using test::file_bytes;
using test::list_file;
using test::player;
using test::put_bytes;
using test::TempDir;

constexpr const char* kFile = "/game/Gorvel.sc1";

TEST(TwoGames, BothAskBeforeEitherWritesAndBothEntriesSurvive) {
  for (bool on_disk : {false, true}) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    platform::headless::MemFiles mem;
    platform::DiskFiles disk;
    platform::Files& files = on_disk ? static_cast<platform::Files&>(disk) : mem;
    const std::string list = on_disk ? dir.path + "/Gorvel.sc1" : kFile;
    const Bytes start = list_file({{"Piet", 500}, {"Kees", 100}});
    if (on_disk)
      put_bytes(list, start);
    else
      mem.files[list] = start;

    auto a = player(files);
    auto b = player(files);
    a->clear_list();
    b->clear_list();
    ASSERT_EQ(a->g.top(300, 1, list.c_str()), 1);
    ASSERT_EQ(b->g.top(200, 1, list.c_str()), 1);
    a->m.line(0, "Anna");
    ASSERT_EQ(a->g.plaatsscore(300, 1, list.c_str()), 1);
    b->m.line(0, "Bert");
    ASSERT_EQ(b->g.plaatsscore(200, 1, list.c_str()), 1);

    const Bytes want = list_file({{"Piet", 500}, {"Anna", 300}, {"Bert", 200}, {"Kees", 100}});
    EXPECT_EQ(on_disk ? file_bytes(list) : mem.files[list], want) << on_disk;
    EXPECT_EQ(b->g.nnamen, 4) << on_disk << ": the list held is the one written";
    EXPECT_EQ(b->g.nieuw, 2) << on_disk;
  }
}

using Entries = std::vector<std::pair<std::string, int>>;

// The line of place `k` (from 0) as the score list shows it.
std::string shown(int k, const std::pair<std::string, int>& e) {
  char line[40];
  std::snprintf(line, sizeof line, "%2d\u2502 %-13s%6d", k + 1, e.first.c_str(), e.second);
  return line;
}

TEST(TwoGames, TheListShownIsTheOneWrittenWithWhatTheOtherGameWroteMeanwhile) {
  Entries nine_and_thirty = test::full_list(1000);  // 1000 down to 962
  nine_and_thirty.pop_back();
  Entries and_bert = nine_and_thirty;
  and_bert.insert(and_bert.begin(), {"Bert", 2000});
  struct {
    const char* what;
    Entries before;
    int16_t a, b;  // the two games' points; A's name is asked first, B's game ends meanwhile
    Entries after;
    int a_place;  // where A's entry is shown, or -1
  } cases[] = {
      {"both enter",
       {{"Piet", 500}, {"Kees", 100}},
       300,
       200,
       {{"Piet", 500}, {"Anna", 300}, {"Bert", 200}, {"Kees", 100}},
       1},
      {"the other game's entry pushes A's out", nine_and_thirty, 961, 2000, and_bert, -1},
  };
  for (const auto& c : cases) {
    platform::headless::MemFiles files;
    files.files[kFile] = list_file(c.before);
    auto a = player(files);
    auto b = player(files);
    a->m.line(0, "Anna");
    a->m.key(1000, 'j');
    b->m.line(0, "Bert");
    b->m.key(1000, 'j');
    // B's game ends while A's player types: after A's list was read, before it is written.
    bool b_played = false;
    files.after_read = [&](const std::string&) {
      if (b_played) return;
      b_played = true;
      b->g.scorelijst(c.b, 1, kFile);
    };
    a->g.scorelijst(c.a, 1, kFile);
    ASSERT_TRUE(b_played) << c.what;

    EXPECT_EQ(files.files[kFile], list_file(c.after)) << c.what;
    for (int k = 0; k < static_cast<int>(c.after.size()); ++k) {
      int col = k < 20 ? 10 : 40, row = k % 20 + 1;
      EXPECT_EQ(a->text(row, col, col + 22), shown(k, c.after[static_cast<size_t>(k)]))
          << c.what << ", place " << k + 1;
      EXPECT_EQ(a->colours(row, col, col + 22), std::string(23, k == c.a_place ? 'a' : 'e'))
          << c.what << ", place " << k + 1;
    }
  }
}

// Games in three processes at once, each reading the list, "typing" a moment and then
// writing, while a fourth process reads the list without pause. Each round every game's
// entry must be in the list at the end, and every read must be a whole list.
constexpr int kWriters = 3;
constexpr int kGames = 13;  // 39 entries: all fit in the list

std::string name_of(int w, int k) {
  return std::string("W") + std::to_string(w) + " spel " + std::to_string(k);
}
int points_of(int w, int k) {
  return 300 + k * kWriters + w;  // no 0x0A or 0x0D byte: a record is 15 bytes on disk
}

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The games whose entries the list `b` holds; none when `b` is not a list the writers could
// have written (whole records of their entries, best first).
std::optional<std::set<int>> games_in(const Bytes& b) {
  if (b.size() % 15) return std::nullopt;
  std::set<int> games;
  int last = 1 << 20;
  for (size_t at = 0; at < b.size(); at += 15) {
    Bytes r(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 15);
    int points = r[13] << 8 | r[14];
    int game = points - 300;  // points_of, the other way round
    if (game < 0 || game >= kWriters * kGames || points > last ||
        r != list_file({{name_of(game % kWriters, game / kWriters), points}}))
      return std::nullopt;
    games.insert(game);
    last = points;
  }
  return games;
}

// When each game (numbered by its points above 300) read the list and when its write ended.
struct Times {
  std::atomic<int64_t> read, written;
};

TEST(TwoGames, ProcessesWritingAtOnceLoseNoEntryAndReadersSeeWholeLists) {
  const char* env = std::getenv("GORVEL_SHARED_ROUNDS");
  const int rounds = env ? std::atoi(env) : 3;
  std::random_device seed_source;
  const unsigned seed = seed_source();
  // Replaced by rename; and rewritten in place, a list with a second name from the start.
  for (bool linked : {false, true}) {
    int interleaved = 0;
    for (int round = 0; round < rounds; ++round) {
      TempDir dir;
      ASSERT_FALSE(dir.path.empty());
      const std::string list = dir.path + "/Gorvel.sc1";
      if (linked) {
        put_bytes(list, {});
        ASSERT_EQ(link(list.c_str(), (dir.path + "/ook").c_str()), 0);
      }
      auto* times =
          static_cast<Times*>(mmap(nullptr, sizeof(Times) * kWriters * kGames,
                                   PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
      ASSERT_NE(times, MAP_FAILED);
      int go[2], stop[2];
      ASSERT_EQ(pipe(go), 0);
      ASSERT_EQ(pipe(stop), 0);
      std::vector<pid_t> writers;
      for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
          close(go[1]);
          char c;
          if (read(go[0], &c, 1) != 0) _exit(3);
          std::mt19937 rng(seed + static_cast<unsigned>(round * kWriters + w));
          platform::DiskFiles files;
          auto p = player(files);
          for (int k = 0; k < kGames; ++k) {
            p->clear_list();
            if (p->g.top(static_cast<int16_t>(points_of(w, k)), 1, list.c_str()) != 1) _exit(4);
            times[k * kWriters + w].read = now_ns();
            p->m.line(p->m.clock_ms(), name_of(w, k));
            usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));  // the name typed
            if (p->g.plaatsscore(static_cast<int16_t>(points_of(w, k)), 1, list.c_str()) != 1)
              _exit(5);
            times[k * kWriters + w].written = now_ns();
          }
          _exit(0);
        }
        writers.push_back(pid);
      }
      pid_t reader = fork();
      if (reader == 0) {
        close(go[1]);
        close(stop[1]);
        platform::DiskFiles files;
        int torn = 0;
        for (;;) {
          pollfd pf{stop[0], POLLIN, 0};
          if (poll(&pf, 1, 0) > 0) break;
          uint8_t buf[1200];
          int64_t began = now_ns();
          int n = files.read(list.c_str(), buf, sizeof buf);
          if (n < 0) continue;
          // A whole list, and no older than the writes that had ended when the read began.
          auto games = games_in(Bytes(buf, buf + n));
          for (int g = 0; games && g < kWriters * kGames; ++g) {
            int64_t w = times[g].written;
            if (w && w < began && !games->count(g)) games.reset();
          }
          if (!games) ++torn;
        }
        _exit(torn ? 1 : 0);
      }
      close(go[0]);
      close(go[1]);  // all start together
      close(stop[0]);
      for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << ": a writer ended with " << status;
      }
      close(stop[1]);
      int status = 0;
      waitpid(reader, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << (linked ? "in place" : "by rename") << ", round " << round
          << ": a reader saw a list that was not whole";

      std::vector<std::pair<std::string, int>> want;
      for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kGames; ++k) want.emplace_back(name_of(w, k), points_of(w, k));
      std::sort(want.begin(), want.end(), [](auto& x, auto& y) { return x.second > y.second; });
      ASSERT_EQ(file_bytes(list), list_file(want))
          << (linked ? "in place" : "by rename") << ", round " << round << " (seed " << seed << ")";
      if (linked) {
        ASSERT_EQ(file_bytes(dir.path + "/ook"), list_file(want)) << "round " << round;
      }

      // A game whose list another game changed between its reading and its writing.
      for (int x = 0; x < kWriters * kGames; ++x) {
        for (int y = 0; y < kWriters * kGames; ++y) {
          if (y % kWriters != x % kWriters && times[y].written > times[x].read &&
              times[y].written < times[x].written) {
            ++interleaved;
            break;
          }
        }
      }
      munmap(times, sizeof(Times) * kWriters * kGames);
    }
    std::printf("%s: %d rounds, %d games whose list changed while the name was typed\n",
                linked ? "in place" : "by rename", rounds, interleaved);
  }
}

}  // namespace
