#pragma once
// The built program on a pseudo-terminal of its own, for tests of what only a real terminal
// shows: the bytes it sends, how it ends.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace test {

class Pty {
 public:
  // Starts the program on a terminal of `cols` x `rows`: its controlling terminal, or, with
  // `detached`, a terminal of a session that has none (so closing it sends no hangup).
  Pty(int cols, int rows, bool detached = false) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (!detached) ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      close(slave);
      close(master_);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("GORVEL_RECORD", "0", 1);  // the tests' games are not kept
      execl(GORVEL_BINARY, GORVEL_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }
  ~Pty() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close_terminal();
  }
  bool started() const { return pid_ > 0; }

  // What the program has written, read for `ms` or until `want` turns up in it.
  const std::string& read_for(int ms, const std::string& want = "") {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      if (!want.empty() && sent_.find(want) != std::string::npos) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      sent_.append(buf, static_cast<size_t>(n));
    }
    return sent_;
  }
  void forget() { sent_.clear(); }
  void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  // The terminal takes a new size, as an emulator's window would.
  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  void close_terminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // The exit status (128 + the signal for a death by signal), or -1 when the program still
  // runs after `ms`; what it writes meanwhile is kept.
  int wait_exit(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (master_ >= 0) read_for(5);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        if (master_ >= 0) read_for(20);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string sent_;
};

}  // namespace test
