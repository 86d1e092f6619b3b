// Each update of the screen reaches the terminal in one write: the program in a pseudo-terminal
// of its own, its write calls counted by the kernel (/proc/PID/io) around each key.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "terminal/pty_program.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The write calls the program has made so far, as the kernel counts them; -1 where it does not.
long writes(const test::PtyProcess& p) {
  std::ifstream io("/proc/" + std::to_string(p.pid()) + "/io");
  std::string name;
  long n = -1;
  while (io >> name >> n)
    if (name == "syscw:") return n;
  return -1;
}

// Sends `keys` and reads the answer: its first bytes, however long they take, and the rest
// until the program is quiet.
void answer(test::PtyProcess& p, const std::string& keys) {
  p.send(keys);
  p.settle(150, 2000);
}

TEST(TerminalWrites, EachUpdateIsOneWrite) {
  auto p = test::start_program();
  ASSERT_GT(p->pid(), 0);
  p->settle(300);
  if (writes(*p) < 0) GTEST_SKIP() << "this kernel does not count write calls";
  // The practice field of 160 x 120, its start cell opened: steps, scrolls and page jumps.
  for (const char* keys : {" ", "x", "2", "160\r", "120\r", "\r", "\r"}) answer(*p, keys);
  p->settle(300);

  const struct {
    const char* what;
    const char* key;
  } kKeys[] = {
      {"a step", "\x1b[C"},      {"a step", "\x1b[C"},       {"a step", "\x1b[B"},
      {"a flag", " "},           {"a flag again", " "},      {"a page jump", "\x1b[F"},
      {"a page back", "\x1b[H"}, {"a page down", "\x1b[6~"}, {"a page up", "\x1b[5~"},
  };
  for (int k = 0; k < 8; ++k) answer(*p, "\x1b[C");  // to the window's right edge

  const Clock::time_point start = Clock::now();
  long total = 0;
  int keys = 0;
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.what);
    const long before = writes(*p);
    answer(*p, c.key);
    const long n = writes(*p) - before;
    // One for the key; the countdown's second may fall in the same moment.
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 2);
    total += n;
    ++keys;
  }
  const long seconds =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
  EXPECT_LE(total, keys + seconds + 1);
}

}  // namespace
