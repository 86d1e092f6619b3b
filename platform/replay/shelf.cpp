#include "platform/replay/shelf.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/path.hpp"

namespace platform::replay {

namespace {

constexpr const char* kSuffix = ".replay";
constexpr const char* kPlace = "/gorvel/replays";

bool digits(const char* s, int n) {
  for (int k = 0; k < n; ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  return true;
}

}  // namespace

bool Shelf::locate(char* out, int size) {
  Path p;
  return xdg_dir("XDG_STATE_HOME", ".local/state", kPlace, p) &&
         p.copy_to(out, static_cast<size_t>(size));
}

Shelf::Shelf(const char* dir) {
  size_t n = std::strlen(dir);
  if (n >= sizeof dir_) n = 0;
  std::memcpy(dir_, dir, n);
  dir_[n] = 0;
}

bool Shelf::is_recording(const char* name) {
  // YYYY-MM-DD_HH-MM-SS_<points>[_<n>].replay
  static constexpr char kShape[] = "dddd-dd-dd_dd-dd-dd_";
  const size_t len = std::strlen(name), shape = sizeof kShape - 1, suffix = std::strlen(kSuffix);
  if (len <= shape + suffix || std::strcmp(name + len - suffix, kSuffix) != 0) return false;
  for (size_t k = 0; k < shape; ++k)
    if (kShape[k] == 'd' ? !digits(name + k, 1) : name[k] != kShape[k]) return false;
  int parts = 0;
  for (size_t k = shape; k < len - suffix; ++k) {
    if (digits(name + k, 1)) continue;
    if (name[k] != '_' || k == shape || name[k - 1] == '_' || ++parts > 1) return false;
  }
  return name[len - suffix - 1] != '_';
}

namespace {

// Puts `from` in place as `to` unless `to` exists; false with EEXIST when it does. A file system
// that cannot rename without replacing gets a hard link and an unlink, which cannot replace
// either.
bool place(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// A temporary file of a save: "." + a recording's name + "." + the saving process + ".tmp".
// The process when `name` is one, else 0.
int64_t temp_owner(const char* name) {
  static constexpr char kTemp[] = ".tmp";
  const size_t len = std::strlen(name), tail = sizeof kTemp - 1;
  if (name[0] != '.' || len <= tail + 2 || std::strcmp(name + len - tail, kTemp) != 0) return 0;
  size_t dot = len - tail;
  while (dot > 1 && name[dot - 1] >= '0' && name[dot - 1] <= '9') --dot;
  if (dot == len - tail || name[dot - 1] != '.' || dot - 2 >= 255) return 0;
  char leaf[256];
  std::memcpy(leaf, name + 1, dot - 2);
  leaf[dot - 2] = 0;
  if (!Shelf::is_recording(leaf)) return 0;
  int64_t pid = 0;
  for (size_t k = dot; k < len - tail && pid < int64_t{1} << 32; ++k)
    pid = pid * 10 + (name[k] - '0');
  return pid;
}

// A temporary file left by a save that did not end: its process is gone, or it is a day old.
bool abandoned(int64_t owner, const struct stat& st) {
  // A number beyond any process id is no process; cut to a pid_t it could name a group.
  if (owner > std::numeric_limits<pid_t>::max()) return true;
  if (owner != getpid() && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) return true;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - st.st_mtim.tv_sec > 24 * 3600;
}

// A recording as pruning weighs it.
struct Kept {
  struct timespec when;
  bool spare;      // the one just saved: newer than any
  int difficulty;  // 0 easy, 1 harder, -1 not said
  int64_t points;
  int64_t length;  // in clock ticks
  char name[256];
};

// Which of two recordings was saved first: by the file's time, then by name.
bool older(const Kept& a, const Kept& b) {
  if (a.spare != b.spare) return b.spare;
  if (a.when.tv_sec != b.when.tv_sec) return a.when.tv_sec < b.when.tv_sec;
  if (a.when.tv_nsec != b.when.tv_nsec) return a.when.tv_nsec < b.when.tv_nsec;
  return std::strcmp(a.name, b.name) < 0;
}

// Which of two games is the lesser: fewer points, then the shorter game, then the older.
bool lesser(const Kept& a, const Kept& b) {
  if (a.points != b.points) return a.points < b.points;
  if (a.length != b.length) return a.length < b.length;
  return older(a, b);
}

// At most `room` recordings, the one least worth keeping first.
template <int N>
class Best {
 public:
  Best(int room, bool (*less)(const Kept&, const Kept&))
      : room_(std::clamp(room, 0, N)), less_(less) {}
  // Takes `k` in. True when one falls out, which goes into `out` (`k` itself when it does not
  // get in).
  bool add(const Kept& k, Kept& out) {
    const bool full = held_ == room_;
    if (full) {
      if (room_ == 0 || less_(k, items_[0])) {
        out = k;
        return true;
      }
      out = items_[0];
      std::move(items_ + 1, items_ + held_, items_);
      --held_;
    }
    int at = held_;
    while (at > 0 && less_(k, items_[at - 1])) --at;
    std::move_backward(items_ + at, items_ + held_, items_ + held_ + 1);
    items_[at] = k;
    ++held_;
    return full;
  }
  bool has(const char* name) const {
    for (int k = 0; k < held_; ++k)
      if (std::strcmp(items_[k].name, name) == 0) return true;
    return false;
  }

 private:
  Kept items_[N];
  int room_, held_ = 0;
  bool (*less_)(const Kept&, const Kept&);
};

// The number after `key` at the start of a line of `text`, or -1.
int64_t header_number(const char* text, const char* key) {
  const char* at = std::strstr(text, key);
  if (!at) return -1;
  int64_t v = 0;
  for (at += std::strlen(key); *at >= '0' && *at <= '9' && v < int64_t{1} << 40; ++at)
    v = v * 10 + (*at - '0');
  return v;
}

// What pruning weighs of a recording: its difficulty from its header, its points from its
// name, its length from its last line's tick.
void weigh(int d, const struct stat& st, Kept& k) {
  k.difficulty = -1;
  k.points = 0;
  k.length = 0;
  for (const char* p = k.name + 20; *p >= '0' && *p <= '9' && k.points < int64_t{1} << 40; ++p)
    k.points = k.points * 10 + (*p - '0');
  const int fd = openat(d, k.name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  char head[1025], tail[129];
  const ssize_t h = pread(fd, head, sizeof head - 1, 0);
  const off_t from = st.st_size > 128 ? st.st_size - 128 : 0;
  const ssize_t t = pread(fd, tail, sizeof tail - 1, from);
  close(fd);
  if (h <= 0 || t <= 0) return;
  head[h] = 0;
  tail[t] = 0;
  if (std::strstr(head, "\ndifficulty easy\n")) k.difficulty = 0;
  if (std::strstr(head, "\ndifficulty harder\n")) k.difficulty = 1;
  // The last line's first number is its tick.
  ssize_t end = t;
  while (end > 0 && tail[end - 1] == '\n') --end;
  ssize_t line = end;
  while (line > 0 && tail[line - 1] != '\n') --line;
  int64_t tick = 0;
  while (line < end && tail[line] == ' ') ++line;
  for (; line < end && tail[line] >= '0' && tail[line] <= '9' && tick < int64_t{1} << 40; ++line)
    tick = tick * 10 + (tail[line] - '0');
  const int64_t clock = header_number(head, "\nclock ");
  k.length = tick - (clock > 0 ? clock : 0);
}

}  // namespace

bool Shelf::save(const Recorder& recording, char* name, int size) const {
  if (!dir_[0] || !make_dirs(dir_)) return false;
  Path leaf;
  leaf.add(recording.began()).add("_").add(recording.points());
  Path temp;
  temp.add(dir_).add("/.").add(leaf.c_str()).add(kSuffix).add(".");
  temp.add(static_cast<long>(getpid())).add(".tmp");
  if (!temp.ok()) {
    errno = ENAMETOOLONG;
    return false;
  }
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(temp.c_str(), kNew, 0600);
  // The name is this process's own: a save that a crash cut short, which this one (the crash
  // handler's) takes over, since the other never goes on.
  if (fd < 0 && errno == EEXIST && unlink(temp.c_str()) == 0) fd = open(temp.c_str(), kNew, 0600);
  if (fd < 0) return false;
  bool ok = recording.write(fd);
  ok = ok && fsync(fd) == 0;
  int saved = errno;
  ok = close(fd) == 0 && ok;
  // Games that end in the same second with the same points each take the next free name.
  Path final_leaf;
  for (int attempt = 1; ok; ++attempt) {
    final_leaf = Path(leaf.c_str());
    if (attempt > 1) final_leaf.add("_").add(attempt);
    final_leaf.add(kSuffix);
    Path final_path;
    final_path.add(dir_).add("/").add(final_leaf.c_str());
    if (!final_path.ok()) {
      ok = false;
      saved = ENAMETOOLONG;
      break;
    }
    if (place(temp.c_str(), final_path.c_str())) break;
    if (errno != EEXIST || attempt >= kNames) ok = false;
  }
  if (!ok) {
    saved = errno ? errno : saved;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  int d = open(dir_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);  // the new name reaches the disk with its folder
    close(d);
  }
  if (name && size > 0) {
    size_t n = std::min(final_leaf.size(), static_cast<size_t>(size) - 1);
    std::memcpy(name, final_leaf.c_str(), n);
    name[n] = 0;
  }
  return true;
}

// One pass over the folder, with getdents64 into a fixed buffer (no allocation between games):
// the newest `keep` and the `best` of each difficulty seen so far are held, and whatever falls
// out of all of them is removed at once.
void Shelf::prune(int keep, const char* spare, int best) const {
  Best<kKeptMost> newest(keep, older);
  Best<kBestMost> best_of[2] = {{best, lesser}, {best, lesser}};
  int d = open(dir_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  auto kept = [&](const char* name) {
    return newest.has(name) || best_of[0].has(name) || best_of[1].has(name);
  };
  alignas(8) char buf[8192];
  for (;;) {
    ssize_t n = getdents64(d, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      auto* e = reinterpret_cast<dirent64*>(buf + at);
      at += e->d_reclen;
      if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
      const int64_t owner = temp_owner(e->d_name);
      if (!owner && !is_recording(e->d_name)) continue;
      struct stat st;
      if (fstatat(d, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      if (owner) {
        if (abandoned(owner, st)) unlinkat(d, e->d_name, 0);
        continue;
      }
      Kept k;
      k.when = st.st_mtim;
      k.spare = spare && std::strcmp(e->d_name, spare) == 0;
      std::strncpy(k.name, e->d_name, sizeof k.name - 1);
      k.name[sizeof k.name - 1] = 0;
      weigh(d, st, k);
      Kept fell[2];
      int falls = 0;
      if (!(k.spare && keep <= 0) && newest.add(k, fell[falls])) ++falls;
      if (k.difficulty >= 0 && best_of[k.difficulty].add(k, fell[falls])) ++falls;
      for (int f = 0; f < falls; ++f)
        if (!kept(fell[f].name) && !(fell[f].spare)) unlinkat(d, fell[f].name, 0);
    }
  }
  close(d);
}

}  // namespace platform::replay
