#include "platform/window/signals.hpp"

#include <SDL2/SDL_events.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace platform::window::signals {

namespace {

// Taken even where they were ignored when the program started: Ctrl-C, and what a desktop
// sends a program it ends.
constexpr int kAlways[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals whose default action does not end the program, and the crashes, which the recording's
// own handlers see first.
constexpr int kLeftAlone[] = {SIGKILL, SIGSTOP, SIGCHLD,  SIGCONT, SIGTSTP, SIGTTIN,
                              SIGTTOU, SIGURG,  SIGWINCH, SIGSEGV, SIGBUS,  SIGFPE,
                              SIGILL,  SIGABRT, SIGTRAP,  SIGSYS};
constexpr char kStop = 0;  // the byte that ends the thread; a signal writes its number

template <size_t N>
bool among(int sig, const int (&set)[N]) {
  for (int s : set)
    if (s == sig) return true;
  return false;
}

std::atomic<int> pending{0};
int pipe_fds[2] = {-1, -1};
int wake_fds[2] = {-1, -1};  // non-blocking: the handler never waits, take() only empties it
struct sigaction old_actions[NSIG];
bool replaced[NSIG];
// Not a static object: a program that exits with the window open (Xlib does, when the display
// goes away) must not find a thread still joinable among its static objects.
std::thread* watcher = nullptr;
bool installed = false;

void on_signal(int sig) {
  int none = 0;
  pending.compare_exchange_strong(none, sig);
  const int saved = errno;
  const char b = static_cast<char>(sig);
  (void)!write(pipe_fds[1], &b, 1);
  (void)!write(wake_fds[1], &b, 1);
  errno = saved;
}

void watch(uint32_t wake_event) {
  for (;;) {
    char b;
    const ssize_t n = read(pipe_fds[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || b == kStop) return;
    SDL_Event e = {};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
}

void close_pipe() {
  for (int* fds : {pipe_fds, wake_fds})
    for (int k = 0; k < 2; ++k) {
      if (fds[k] >= 0) close(fds[k]);
      fds[k] = -1;
    }
}

}  // namespace

bool install(uint32_t wake_event) {
  if (installed) return true;
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    close_pipe();
    return false;
  }
  // Signals go to the main thread's handler, never to the watcher.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    watcher = new std::thread(watch, wake_event);
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close_pipe();
    return false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pending.store(0);
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (among(sig, kLeftAlone) || sigaction(sig, nullptr, &old_actions[sig]) != 0) continue;
    // A signal ignored from the start (the parent chose so) would not have ended the program.
    if (old_actions[sig].sa_handler == SIG_IGN && !among(sig, kAlways)) continue;
    replaced[sig] = sigaction(sig, &sa, nullptr) == 0;
  }
  installed = true;
  return true;
}

void uninstall() {
  if (!installed) return;
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    if (replaced[sig]) {
      sigaction(sig, &old_actions[sig], nullptr);
      replaced[sig] = false;
    }
  const char b = kStop;
  (void)!write(pipe_fds[1], &b, 1);
  watcher->join();
  delete watcher;
  watcher = nullptr;
  close_pipe();
  installed = false;
}

int take() {
  const int sig = pending.exchange(0);
  // The handler notes the signal before it writes, so without one there is nothing to empty.
  char buf[64];
  if (sig && wake_fds[0] >= 0)
    while (read(wake_fds[0], buf, sizeof buf) > 0) {
    }
  return sig;
}

int wake_fd() {
  return wake_fds[0];
}

}  // namespace platform::window::signals
