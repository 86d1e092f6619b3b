/*
 * Runs a child process on a pseudo-terminal and collects what it writes. The constructor opens the
 * terminal, notes its modes and forks; the reading methods all go through read_once, which appends
 * to one growing output that the searches then look at. Waits are measured against a deadline on
 * the steady clock, so several short reads share one limit. The slave side stays open in the
 * parent, which lets the modes be compared after the child has ended.
 */
#include "terminal/pty_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "temp_dir.hpp"

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// The four flag words, then the control characters, in hex with a colon after each. Two results
// are equal only when all of these are, so a plain string comparison finds a changed mode.
std::string stty_g(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return "(no terminal)";
  char buf[16];
  std::string s;
  for (tcflag_t f : {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag}) {
    std::snprintf(buf, sizeof buf, "%x:", static_cast<unsigned>(f));
    s += buf;
  }
  for (cc_t c : t.c_cc) {
    std::snprintf(buf, sizeof buf, "%x:", static_cast<unsigned>(c));
    s += buf;
  }
  return s;
}

// Never negative, because poll takes a negative time-out as a wait without end.
int ms_left(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One data folder for every program the tests start, removed when the test program ends (the
// children leave through _exit and do not remove it).
const std::string& data_dir() {
  static TempDir dir("gorvel-pty");
  static const std::string path = dir.path.empty() ? "/nonexistent" : dir.path;
  return path;
}

}  // namespace

PtyProcess::PtyProcess(const std::function<void()>& body) {
  winsize ws = {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  // Without this, a program started later would inherit this master, and closing it in hang_up
  // would no longer be the last close that hangs up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  start_modes_ = stty_g(slave_);
  // Called before the fork, so the folder is made and owned by the parent and later children get
  // the same one.
  const std::string& data = data_dir();
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave_) != 0) _exit(127);
    // Ignored signals and the blocked mask survive an exec, so both are put back here, or the
    // child would inherit the test runner's.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("TERM", "xterm-256color", 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_STATE_HOME", data.c_str(), 1);  // the games' recordings too
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("ESCDELAY");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    body();
    _exit(127);
  }
}

PtyProcess::~PtyProcess() {
  // Once a status is stored the child has been reaped and its number may belong to another
  // process, so it must not be signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

std::string PtyProcess::modes() const {
  return stty_g(slave_);
}

bool PtyProcess::read_once(int timeout_ms) {
  if (master_ < 0) return false;
  pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[65536];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  out_.append(buf, static_cast<size_t>(n));
  return true;
}

void PtyProcess::read_for(int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  // After hang_up read_once returns at once; the empty poll then sleeps out the remaining time
  // instead of spinning.
  while (ms_left(end) > 0)
    if (!read_once(ms_left(end)) && master_ < 0) ::poll(nullptr, 0, ms_left(end));
}

void PtyProcess::settle(int quiet_ms, int first_ms) {
  // Taken before the wait for the first bytes, so that wait uses up part of the two seconds.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(2);
  if (first_ms > 0 && !read_once(first_ms)) return;
  while (ms_left(end) > 0 && read_once(quiet_ms < ms_left(end) ? quiet_ms : ms_left(end))) {
  }
}

bool PtyProcess::read_until(std::string_view text, int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  // Searches all output so far, so text that came in before the call is found without reading.
  while (out_.find(text) == std::string::npos) {
    if (ms_left(end) == 0) return false;
    read_once(ms_left(end) < 50 ? ms_left(end) : 50);
  }
  return true;
}

void PtyProcess::send(std::string_view bytes) {
  (void)!write(master_, bytes.data(), bytes.size());
}

void PtyProcess::resize(int rows, int cols) {
  winsize ws = {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyProcess::hang_up() {
  close(master_);
  master_ = -1;
}

std::optional<int> PtyProcess::wait_exit(int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status;
    // A child can be reaped only once, so its status is kept and later calls return it again. It
    // is the raw wait status, to be taken apart with WIFEXITED and the like.
    if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    if (status_) {
      // The child has ended, so what is still in the terminal is its last output; it is read
      // before returning.
      while (read_once(0)) {
      }
      return status_;
    }
    if (ms_left(end) == 0) return std::nullopt;
    if (!read_once(10)) ::poll(nullptr, 0, 10);
  }
}

long PtyProcess::cpu_ticks() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The name stands in parentheses and may itself hold spaces or parentheses, so fields are
  // counted from the last one; two characters on, the state begins.
  size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close_paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state (3) ... utime (14), stime (15).
  for (int k = 3; k <= 15 && rest >> field; ++k) {
    if (k == 14) utime = std::stol(field);
    if (k == 15) stime = std::stol(field);
  }
  return utime + stime;
}

bool PtyProcess::screen_given_back() const {
  auto last = [this](const char* seq) {
    size_t at = out_.rfind(seq);
    return at == std::string::npos ? -1L : static_cast<long>(at);
  };
  // A sequence that never came counts as -1. The alternate screen must therefore have been entered
  // and left (-1 > -1 fails), while a cursor that was never hidden or shown passes (-1 >= -1).
  return last("\x1b[?1049l") > last("\x1b[?1049h") && last("\x1b[?25h") >= last("\x1b[?25l") &&
         modes() == start_modes_;
}

void PtyProcess::read_all(const std::vector<PtyProcess*>& ps, int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  do {
    std::vector<pollfd> fds;
    for (PtyProcess* p : ps) fds.push_back({p->master_, POLLIN, 0});
    // Waits at most 20 ms a round; continue goes to the loop's condition, so quiet terminals still
    // end on time. A hung-up one has descriptor -1, which poll skips.
    if (::poll(fds.data(), fds.size(), ms_left(end) < 20 ? ms_left(end) : 20) <= 0) continue;
    for (size_t k = 0; k < ps.size(); ++k)
      if (fds[k].revents & POLLIN) ps[k]->read_once(0);
  } while (ms_left(end) > 0);
}

std::unique_ptr<PtyProcess> start_program(const std::function<void()>& before) {
  // The reference is safe to capture: the fork happens inside the constructor, while the caller's
  // function still exists. If execl fails, the body returns and the constructor ends the child
  // with 127.
  return std::make_unique<PtyProcess>([&before] {
    if (before) before();
    execl(GORVEL_BINARY, GORVEL_BINARY, static_cast<char*>(nullptr));
  });
}

bool reach_first_screen(PtyProcess& p) {
  // The alternate screen, then colours drawn on it.
  if (!p.read_until("\x1b[?1049h", 10000)) return false;
  // The colours may have come in the same read as the switch.
  size_t from = p.output().find("\x1b[?1049h");
  // Up to 100 reads of 50 ms, so about five seconds for the colours after the switch.
  for (int k = 0; k < 100; ++k) {
    if (p.output().find("\x1b[38;5;", from) != std::string::npos) return true;
    p.read_for(50);
  }
  return false;
}

}  // namespace test
