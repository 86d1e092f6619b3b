#include "platform/terminal/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform::terminal::signals {

namespace {

// Noted signals, in the order `take` hands them out.
constexpr int kNoted[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t g_came[64];
int g_pipe[2] = {-1, -1};

// For the crash handler: plain data, read only by async-signal-safe code.
const char* volatile g_restore = nullptr;
volatile int g_restore_len = 0;
termios g_shell;
volatile sig_atomic_t g_armed = 0;
volatile int g_held = -1;    // the file standard error goes to meanwhile
volatile int g_stderr = -1;  // the real standard error

alignas(16) char g_alt_stack[64 * 1024];

void note(int sig) {
  int saved = errno;
  g_came[sig] = 1;
  char b = 0;
  if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &b, 1);
  errno = saved;
}

void write_all(int fd, const char* p, int n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<int>(w);
  }
}

void crash(int sig) {
  if (g_armed) {
    g_armed = 0;
    write_all(STDOUT_FILENO, g_restore, g_restore_len);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_shell);
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  replay_stderr();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  raise(sig);
}

void set(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

bool install() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  for (int sig : kNoted) set(sig, note, SA_RESTART);
  stack_t ss = {};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);  // so a stack overflow can still restore the terminal
  for (int sig : kCrashes) set(sig, crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  return true;
}

void uninstall() {
  for (int sig : kNoted) set(sig, SIG_DFL, 0);
  for (int sig : kCrashes) set(sig, SIG_DFL, 0);
}

int wake_fd() {
  return g_pipe[0];
}

void drain_wake() {
  char buf[64];
  while (read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

int take() {
  for (int sig : kNoted)
    if (g_came[sig]) {
      g_came[sig] = 0;
      return sig;
    }
  return 0;
}

void arm_crash_restore(const char* bytes, int n, const termios& shell) {
  g_armed = 0;
  g_restore = bytes;
  g_restore_len = n;
  g_shell = shell;
  g_armed = 1;
}

void disarm_crash_restore() {
  g_armed = 0;
}

void hold_stderr() {
  if (g_held >= 0) return;
  int held = memfd_create("gorvel-stderr", MFD_CLOEXEC);
  if (held < 0) return;  // then it is not held back: better torn than lost
  int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    close(held);
    return;
  }
  g_stderr = saved;
  g_held = held;
}

void replay_stderr() {
  int held = g_held, real = g_stderr;
  if (held < 0 || real < 0) return;
  g_held = -1;
  g_stderr = -1;
  dup2(real, STDERR_FILENO);
  close(real);
  char buf[4096];
  lseek(held, 0, SEEK_SET);
  for (;;) {
    ssize_t n = read(held, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    write_all(STDERR_FILENO, buf, static_cast<int>(n));
  }
  close(held);
}

void forget_continue() {
  g_came[SIGCONT] = 0;
}

void stop_self() {
  // A shell may continue the job before this process has stopped (its other processes stop
  // at once): then it is not stopped again, or it would stay stopped for good.
  if (g_came[SIGCONT]) return;
  set(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  set(SIGTSTP, note, SA_RESTART);
}

}  // namespace platform::terminal::signals
