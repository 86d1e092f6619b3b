// Each update of the screen reaches the terminal in one write: the program in a pseudo-terminal
// of its own, its write calls counted by the kernel (/proc/PID/io) around each key.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class Program {
 public:
  Program() {
    char dir[] = "/tmp/gorvel-writes-XXXXXX";
    const bool made = mkdtemp(dir) != nullptr;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      if (made) setenv("XDG_DATA_HOME", dir, 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("ESCDELAY");
      execl(GORVEL_BINARY, GORVEL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return pid_ > 0 && master_ >= 0; }

  // Reads until the program has written nothing for `quiet_ms`, or for two seconds at most
  // (the title's ring never rests).
  void settle(int quiet_ms = 150) {
    char buf[65536];
    pollfd p{master_, POLLIN, 0};
    const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end && poll(&p, 1, quiet_ms) > 0)
      if (read(master_, buf, sizeof buf) <= 0) return;
  }
  // Sends `keys` and reads the answer: its first bytes, however long they take, and the rest
  // until the program is quiet.
  void send(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, 2000);
    settle();
  }
  // The write calls the program has made so far, as the kernel counts them.
  long writes() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string name;
    long n = -1;
    while (io >> name >> n)
      if (name == "syscw:") return n;
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

TEST(TerminalWrites, EachUpdateIsOneWrite) {
  Program p;
  ASSERT_TRUE(p.ok());
  p.settle(300);
  if (p.writes() < 0) GTEST_SKIP() << "this kernel does not count write calls";
  // The practice field of 160 x 120, its start cell opened: steps, scrolls and page jumps.
  for (const char* keys : {" ", "x", "2", "160\r", "120\r", "\r", "\r"}) p.send(keys);
  p.settle(300);

  const struct {
    const char* what;
    const char* key;
  } kKeys[] = {
      {"a step", "\x1b[C"},      {"a step", "\x1b[C"},       {"a step", "\x1b[B"},
      {"a flag", " "},           {"a flag again", " "},      {"a page jump", "\x1b[F"},
      {"a page back", "\x1b[H"}, {"a page down", "\x1b[6~"}, {"a page up", "\x1b[5~"},
  };
  for (int k = 0; k < 8; ++k) p.send("\x1b[C");  // to the window's right edge

  const Clock::time_point start = Clock::now();
  long total = 0;
  int keys = 0;
  for (const auto& c : kKeys) {
    SCOPED_TRACE(c.what);
    const long before = p.writes();
    p.send(c.key);
    const long n = p.writes() - before;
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
