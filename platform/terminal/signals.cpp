#include "platform/terminal/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "platform/io.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform::terminal::signals {

namespace {

// The crashes: the program itself went wrong, or something sent it a crash's signal. The
// handler gives the terminal back at once and lets the crash take its course. These are the
// signals the sound's threads leave unblocked (platform/sound.cpp, platform/audio/speaker.cpp):
// every other one comes to the main thread, which notes it.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// What the game does something with; `take` hands these out after the ending signals.
constexpr int kGameSignals[] = {SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
// Signals whose default action does not end the process (it ignores them, stops or continues),
// and the two no handler can take. Every other signal ends the process.
constexpr int kNotEnding[] = {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP,
                              SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH};

template <size_t N>
bool among(int sig, const int (&set)[N]) {
  for (int s : set)
    if (s == sig) return true;
  return false;
}

// A signal that would end the program, other than a crash and Ctrl-C: noted, it ends the game,
// and the program then dies of it with the terminal given back.
bool ending(int sig) {
  return !among(sig, kNotEnding) && !among(sig, kCrashes) && sig != SIGINT;
}

volatile sig_atomic_t g_came[NSIG];
// Set with any of them: the main loop looks at this one flag while no signal comes.
volatile sig_atomic_t g_any = 0;
// What a signal did before `install`, kept in the kernel's own measure: a C library's
// `struct sigaction` carries a mask of 1024 signals, 152 bytes, of which the kernel keeps 64.
struct Before {
  void (*handler)(int);  // or the three-argument one, as SA_SIGINFO says
  int flags;
  uint64_t mask;
};
Before g_before[NSIG];
bool g_replaced[NSIG];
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
  g_any = 1;
  char b = 0;
  if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &b, 1);
  errno = saved;
}

void give_back() {
  if (g_armed) {
    g_armed = 0;
    write_all(STDOUT_FILENO, g_restore, static_cast<size_t>(g_restore_len));
    tcsetattr(STDIN_FILENO, TCSANOW, &g_shell);
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  replay_stderr();
}

void crash(int sig) {
  give_back();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it act at once.
  raise(sig);
}

struct sigaction action(void (*handler)(int), int flags) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  return sa;
}

void set(int sig, void (*handler)(int), int flags) {
  struct sigaction sa = action(handler, flags);
  sigaction(sig, &sa, nullptr);
}

Before kept(const struct sigaction& sa) {
  Before b = {sa.sa_handler, sa.sa_flags, 0};
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (sigismember(&sa.sa_mask, sig) == 1) b.mask |= uint64_t{1} << (sig - 1);
  return b;
}

struct sigaction restored(const Before& b) {
  struct sigaction sa = {};
  sa.sa_handler = b.handler;
  sa.sa_flags = b.flags;
  sigemptyset(&sa.sa_mask);
  for (int sig = 1; sig <= 64 && sig < NSIG; ++sig)
    if (b.mask & uint64_t{1} << (sig - 1)) sigaddset(&sa.sa_mask, sig);
  return sa;
}

// Takes over `sig` in one call, keeping what it did before for `uninstall`. With
// `keep_ignored`, a signal ignored from the start (the parent chose so) stays ignored: it would
// not have ended the program. The caller blocks the signals meanwhile, so that one that comes
// before it is ignored again is thrown away, not noted.
void take_over(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction sa = action(handler, flags), before;
  if (sigaction(sig, &sa, &before) != 0) return;  // reserved by the C library
  if (keep_ignored && before.sa_handler == SIG_IGN) {
    sigaction(sig, &before, nullptr);
    return;
  }
  g_before[sig] = kept(before);
  g_replaced[sig] = true;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build checks for undefined behaviour too. That checker's report would end the
// program by a plain exit that runs nothing of ours, leaving the terminal raw and the report in
// the held-back standard error; an abort instead goes through the crash handler, which gives the
// terminal back and then writes the report out. (GCC links that checker as a library of its own,
// with a death callback of its own that `__sanitizer_set_death_callback` does not reach.)
extern "C" const char* __ubsan_default_options() {
  return "abort_on_error=1";
}
#endif

bool install() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  // ncurses ends the program itself when it fails inside (out of memory): the terminal is
  // given back then too.
  static const bool at_exit = std::atexit(give_back) == 0;
  (void)at_exit;
  sigset_t all, was;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &was);
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (ending(sig)) take_over(sig, note, SA_RESTART, true);
  for (int sig : kGameSignals) take_over(sig, note, SA_RESTART, false);
  sigprocmask(SIG_SETMASK, &was, nullptr);
  stack_t ss = {};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);  // so a stack overflow can still restore the terminal
  for (int sig : kCrashes) take_over(sig, crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK, false);
#if defined(__SANITIZE_ADDRESS__)
  // A sanitizer ends the program itself after its report: the report must reach the screen.
  __sanitizer_set_death_callback(give_back);
#endif
  return true;
}

void uninstall() {
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (g_replaced[sig]) {
      const struct sigaction before = restored(g_before[sig]);
      sigaction(sig, &before, nullptr);
      g_replaced[sig] = false;
    }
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
  if (!g_any) return 0;
  // Cleared before the look, so a signal that comes during it sets it again; set again when one
  // is taken, as others may wait behind it.
  g_any = 0;
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (g_came[sig] && ending(sig)) {
      g_came[sig] = 0;
      g_any = 1;
      return sig;
    }
  for (int sig : kGameSignals)
    if (g_came[sig]) {
      g_came[sig] = 0;
      g_any = 1;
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
  // Standard error may be a pipe whose reader has gone: the writes then fail, and the program
  // does not die of SIGPIPE on its way out.
  struct sigaction ignore = action(SIG_IGN, 0), before;
  sigaction(SIGPIPE, &ignore, &before);
  char buf[4096];
  lseek(held, 0, SEEK_SET);
  for (;;) {
    ssize_t n = read(held, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    write_all(STDERR_FILENO, buf, static_cast<size_t>(n));
  }
  sigaction(SIGPIPE, &before, nullptr);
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
