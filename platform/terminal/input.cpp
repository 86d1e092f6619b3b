#include "platform/terminal/input.hpp"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/terminal/terminfo.hpp"

namespace platform::terminal {

namespace {

// A look at the terminal that found nothing this recently stands for a new one: the idle key
// loop then makes one system call per clock tick, not two. A key that arrives meanwhile is
// read by the wait that follows at once.
constexpr int64_t kLookStaysFreshUs = 500;

int64_t monotonic_us() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The terminal's own sequences for keys, where its description has them.
struct KeyCap {
  const char* cap;
  Named key;
  Mod mod;
};
constexpr KeyCap kKeyCaps[] = {
    {"kcuu1", Named::kUp, Mod::kNone},     {"kcud1", Named::kDown, Mod::kNone},
    {"kcub1", Named::kLeft, Mod::kNone},   {"kcuf1", Named::kRight, Mod::kNone},
    {"khome", Named::kHome, Mod::kNone},   {"kend", Named::kEnd, Mod::kNone},
    {"kpp", Named::kPgUp, Mod::kNone},     {"knp", Named::kPgDn, Mod::kNone},
    {"kich1", Named::kInsert, Mod::kNone}, {"kdch1", Named::kDelete, Mod::kNone},
    {"kcbt", Named::kBackTab, Mod::kNone}, {"kri", Named::kUp, Mod::kShift},
    {"kind", Named::kDown, Mod::kShift},   {"kLFT", Named::kLeft, Mod::kShift},
    {"kRIT", Named::kRight, Mod::kShift},  {"kHOM", Named::kHome, Mod::kShift},
    {"kEND", Named::kEnd, Mod::kShift},    {"kPRV", Named::kPgUp, Mod::kShift},
    {"kNXT", Named::kPgDn, Mod::kShift},   {"kIC", Named::kInsert, Mod::kShift},
    {"kDC", Named::kDelete, Mod::kShift},
};

int64_t monotonic_ms() {
  return monotonic_us() / 1000;
}

}  // namespace

Input::Input() : decoder_(esc_delay_from(std::getenv("ESCDELAY"))) {}

Input::~Input() {
  if (epoll_fd_ >= 0) close(epoll_fd_);
}

// One epoll set for the terminal and the signals' pipe, made once: cheaper to wait on, tick
// after tick, than a poll that registers both again each time.
bool Input::open(int wake_fd) {
  if (epoll_fd_ >= 0) return true;
  wake_fd_ = wake_fd;
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd_ < 0) return false;
  for (int fd : {wake_fd, static_cast<int>(STDIN_FILENO)}) {
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  }
  return true;
}

void Input::learn_keys() {
  for (const KeyCap& k : kKeyCaps)
    if (const char* s = cap_string(k.cap)) decoder_.learn(s, scan_code(k.key, k.mod));
  for (int f = 0; f < 36; ++f) {  // F1-F12, then with Shift (F13-F24), then with Ctrl
    char name[8];
    std::snprintf(name, sizeof name, "kf%d", f + 1);
    Mod mod = f < 12 ? Mod::kNone : f < 24 ? Mod::kShift : Mod::kCtrl;
    if (const char* s = cap_string(name))
      decoder_.learn(s, scan_code(static_cast<Named>(f % 12), mod));
  }
}

// How many bytes may be read with room for every key they can make: a byte gives at most two
// codes (a NUL is 0 and 3; Esc and a letter, two bytes, are 0 and a scan code), and so can each
// byte the decoder holds back. What is not read waits in the terminal: nothing is lost.
int Input::readable(const KeyQueue& keys) const {
  const int n = keys.space() / 2 - decoder_.pending();
  return n < 0 ? 0 : n > 512 ? 512 : n;
}

void Input::watch_terminal(bool on) {
  if (gone_ || on == watching_) return;
  epoll_event ev = {};
  ev.events = on ? static_cast<uint32_t>(EPOLLIN) : 0u;
  ev.data.fd = STDIN_FILENO;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, STDIN_FILENO, &ev) == 0) watching_ = on;
}

void Input::read_keys(KeyQueue& keys) {
  uint8_t buf[512];
  const int room = readable(keys);
  if (room == 0) return;
  ssize_t n = read(STDIN_FILENO, buf, static_cast<size_t>(room));
  if (n > 0) {
    decoder_.feed(buf, static_cast<int>(n), monotonic_ms(), keys);
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    gone_ = true;  // hung up: what was typed is all there will be
    keys.end_input();
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
  }
}

bool Input::wait(KeyQueue& keys, int timeout_ms) {
  // With the queue full, keys that wait would wake every wait at once: they are left alone
  // until the game has taken some.
  watch_terminal(readable(keys) > 0);
  epoll_event ready[2];
  int r = epoll_wait(epoll_fd_, ready, 2, timeout_ms);
  quiet_at_us_ = r == 0 ? monotonic_us() : -1;
  bool woken = false;
  for (int k = 0; k < r; ++k) {
    if (ready[k].data.fd == STDIN_FILENO) {
      read_keys(keys);
    } else {
      woken = true;
    }
  }
  return woken;
}

void Input::expire(KeyQueue& keys) {
  if (decoder_.deadline() >= 0 && keys.space() >= 2) decoder_.expire(monotonic_ms(), keys);
}

int Input::esc_due_in_ms() const {
  const int64_t at = decoder_.deadline();
  if (at < 0) return -1;
  const int64_t left = at - monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool Input::looked_lately() const {
  return quiet_at_us_ >= 0 && monotonic_us() - quiet_at_us_ < kLookStaysFreshUs;
}

}  // namespace platform::terminal
