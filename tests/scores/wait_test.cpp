// A list that another program holds locked: the game waits for it up to ten seconds, and
// meanwhile the player sees that it waits and a signal ends the game at once.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gorvel.hpp"
#include "lists.hpp"
#include "platform/files.hpp"
#include "platform/headless/machine.hpp"
#include "platform/headless/screen_text.hpp"
#include "platform/pc.hpp"
#include "player.hpp"
#include "start/scores.hpp"

namespace {

using test::list_file;
using test::put_bytes;

// The test machine that keeps every screen shown, leaves keys where they are while the queue
// it is given is full, and at set times lets another program's lock go or has a TERM arrive,
// as the terminal does: out of the wait.
struct Machine : platform::headless::Machine {
  std::vector<platform::Screen> shown;
  int64_t term_at = -1, unlock_at = -1;
  int other = -1;  // the other program's descriptor of the list

  void present(const platform::Screen& s, const platform::ShowState&) override {
    shown.push_back(s);
  }
  void sleep(platform::KeyQueue& keys, int ms) override {
    if (keys.space() == 0)
      set_clock_ms(clock_ms() + ms);
    else
      platform::headless::Machine::sleep(keys, ms);
    if (unlock_at >= 0 && clock_ms() >= unlock_at) flock(other, LOCK_UN);
    if (term_at >= 0 && clock_ms() >= term_at) throw platform::Exit{128 + SIGTERM, SIGTERM};
  }
};

int open_descriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

struct Rig {
  explicit Rig(const std::string& dir) : disk(dir, nullptr), notice(m, pc) {
    put_bytes(dir + "/Gorvel.sc1", list_file({{"Piet", 500}}));
    m.other = open((dir + "/Gorvel.sc1").c_str(), O_RDONLY | O_CLOEXEC);
    flock(m.other, LOCK_EX);
    disk.set_wait(&notice);
    pc.gotoxy(20, 25);
    pc.textcolor(9);
  }
  ~Rig() { close(m.other); }
  std::string shown_text(size_t k, int row, int from, int to) const {
    return platform::headless::text(m.shown.at(k), row, from, to);
  }

  Machine m;
  platform::DiskFiles disk;
  platform::Pc pc{m, m, disk, "/game/gorvel"};
  start::LockNotice notice;
  std::unique_ptr<game::Gorvel> g = std::make_unique<game::Gorvel>(pc);
};

TEST(LockedList, TermWhileWaitingEndsTheGameAtOnceAndThePlayerSawItWait) {
  test::TempDir dir;
  const int before = open_descriptors();
  {
    Rig r(dir.path);
    r.m.term_at = 300;
    int sig = 0;
    try {
      r.g->top(300, 1, "Gorvel.sc1");
    } catch (const platform::Exit& e) {
      sig = e.signal;
    }
    EXPECT_EQ(sig, SIGTERM);
    EXPECT_LT(r.m.clock_ms(), 400) << "the TERM waited for the lock";
    ASSERT_FALSE(r.m.shown.empty());
    EXPECT_EQ(r.shown_text(0, 25, 20, 53), "Even wachten, de lijst is bezet...");
    EXPECT_EQ(platform::headless::colours(r.m.shown[0], 25, 20, 21), "99");
    EXPECT_EQ(r.pc.screen().at(20, 25).ch, ' ') << "the game's own screen is untouched";
  }
  EXPECT_EQ(open_descriptors(), before) << "the list waited for is closed";
}

TEST(LockedList, TheWaitEndsWhenTheListIsLetGoTheNoticeGoesAndKeysAreKept) {
  test::TempDir dir;
  Rig r(dir.path);
  r.m.unlock_at = 2000;
  r.m.key(500, 'A');
  EXPECT_EQ(r.g->top(300, 1, "Gorvel.sc1"), 1);
  EXPECT_GE(r.m.clock_ms(), 2000);
  EXPECT_LT(r.m.clock_ms(), 2100);
  EXPECT_EQ(r.g->nnamen, 1);
  ASSERT_GE(r.m.shown.size(), 2u);
  EXPECT_EQ(r.shown_text(r.m.shown.size() - 1, 25, 20, 53), std::string(34, ' '));
  EXPECT_EQ(r.pc.getch(), 'A') << "a key typed while the game waited is the game's";
}

TEST(LockedList, AfterTenSecondsTheGameGivesUpAndSaysSo) {
  test::TempDir dir;
  Rig r(dir.path);
  EXPECT_EQ(r.g->top(300, 1, "Gorvel.sc1"), -1);
  EXPECT_GE(r.m.clock_ms(), 10000);
  EXPECT_LT(r.m.clock_ms(), 10100);
  EXPECT_STREQ(r.disk.reason(), "locked by another program");
}

}  // namespace
