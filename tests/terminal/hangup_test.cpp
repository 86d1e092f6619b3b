// A terminal that goes away without a hangup signal (a pseudo-terminal that is not the
// program's controlling terminal, its other end closed) ends the program from any wait, the
// title's animation included.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// Starts the program on a new pseudo-terminal of 80 x 25 that it has not as its controlling
// terminal. Returns its process id; `master` is the other end.
pid_t start_detached(int& master) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // a session of its own, without a controlling terminal
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    close(slave);
    close(master);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(GORVEL_BINARY, GORVEL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return pid;
}

// Reads what the program writes until `want` bytes have come or `ms` have passed.
size_t read_for(int fd, size_t want, int ms) {
  size_t got = 0;
  char buf[4096];
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (got < want && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// The exit status, or -1 when the program still runs after `ms` (it is then killed).
int wait_exit(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(TerminalGone, TheTitleEndsWithStatusOne) {
  int master = -1;
  pid_t pid = start_detached(master);
  ASSERT_GT(pid, 0);
  // The title, and the ring turning round it for a while.
  EXPECT_GT(read_for(master, 8000, 3000), 2000u);
  read_for(master, 1u << 30, 200);
  close(master);
  EXPECT_EQ(wait_exit(pid, 2000), 1);
}

}  // namespace
