#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/path.hpp"

namespace platform {

bool for_each_regular_file(
    const char* dir, const std::function<bool(const char* name)>& wanted,
    const std::function<void(int dir_fd, const char* name, const struct stat& st)>& each) {
  DIR* d = opendir(dir);
  if (!d) return false;
  while (const dirent* e = readdir(d)) {
    struct stat st;
    if (wanted(e->d_name) && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      each(dirfd(d), e->d_name, st);
  }
  closedir(d);
  return true;
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links
constexpr int kLockPollMs = 5;

bool copy(char* out, size_t size, const char* a, const char* b = "", const char* c = "") {
  int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// Follows `path` through any symbolic links to the file they name (which need not exist yet).
bool resolve(const char* path, char* out) {
  if (!copy(out, PATH_MAX, path)) return errno = ENAMETOOLONG, false;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    ssize_t n = readlink(out, link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = 0;
    // A relative link is taken from the link's own directory.
    size_t d = link[0] == '/' ? 0 : static_cast<size_t>(base_name(out) - out);
    char next[PATH_MAX];
    int m = std::snprintf(next, sizeof next, "%.*s%s", static_cast<int>(d), out, link);
    if (m < 0 || m >= PATH_MAX) return errno = ENAMETOOLONG, false;
    std::memcpy(out, next, static_cast<size_t>(m) + 1);
  }
  errno = ELOOP;
  return false;
}

// Creates the missing folders above `path`. Errors are left for the steps that need them to
// find.
void make_parents(const char* path) {
  char dir[PATH_MAX];
  dir_name(path, dir, sizeof dir);
  make_dirs(dir);
}

// The temporary file beside `target`: its name hidden behind a dot and marked with the process,
// ".NAME.PID.N".
bool temp_name(const char* target, int attempt, char* out) {
  const char* name = base_name(target);
  int n = std::snprintf(out, PATH_MAX, "%.*s.%s.%ld.%d", static_cast<int>(name - target), target,
                        name, static_cast<long>(getpid()), attempt);
  return n >= 0 && n < PATH_MAX;
}

// Reads the number at `p` (digits only), leaving `p` after it; -1 when there is none or it is
// too large for a process number.
long number(const char*& p) {
  long v = 0;
  const char* start = p;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) return -1;
  }
  return p == start ? -1 : v;
}

// Whether `entry` is a temporary file of the list named `list` whose process no longer runs.
bool stale_temp(const char* entry, const char* list) {
  size_t n = std::strlen(list);
  if (entry[0] != '.' || std::strncmp(entry + 1, list, n) != 0 || entry[n + 1] != '.') return false;
  const char* p = entry + n + 2;
  long pid = number(p);
  if (pid <= 0 || *p++ != '.' || number(p) < 0 || *p) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what a write killed halfway left beside `target`. Only called with the list's lock
// held, so no write of this list by a game that honours the lock can be in flight; the test
// of the process is for the rest.
void remove_stale(const char* target) {
  char dir[PATH_MAX];
  dir_name(target, dir, sizeof dir);
  const char* list = base_name(target);
  for_each_regular_file(
      dir, [list](const char* name) { return stale_temp(name, list); },
      [](int dir_fd, const char* name, const struct stat&) { unlinkat(dir_fd, name, 0); });
}

// The old file's owner, as far as the user may give it (root can; others only a group of
// their own), so a shared list stays shared.
void keep_owner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return;
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) return;
}

// The rename reaches the disk only with its directory.
void sync_dir(const char* path) {
  char dir[PATH_MAX];
  dir_name(path, dir, sizeof dir);
  int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A file system that keeps no locks (some network and user-space ones): the list is then
// written as it always was, unlocked, rather than never.
bool no_locks(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == EBADF;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

DiskFiles::DiskFiles(const std::string& root, std::FILE* log) : log_(log) {
  copy(root_, sizeof root_, root.c_str());
}

// Takes `how` (LOCK_EX or LOCK_SH) on `fd`, waiting at most `lock_wait_ms` for another holder
// to let go. A lock that another program holds past that is reported as EWOULDBLOCK. A wait that
// ends the program closes `fd` first, unless it is `held`.
bool DiskFiles::take_lock(int fd, int how, bool held) {
  for (int waited = 0;; waited += kLockPollMs) {
    const bool taken = flock(fd, how | LOCK_NB) == 0;
    const int err = errno;
    if (taken || err != EWOULDBLOCK || waited >= lock_wait_ms) {
      if (waited > 0 && wait_) wait_->waited();
      errno = err;
      return taken || (err != EWOULDBLOCK && no_locks(err));
    }
    if (!wait_) {
      usleep(kLockPollMs * 1000);
      continue;
    }
    try {
      wait_->waiting(kLockPollMs, waited == 0);
    } catch (...) {
      if (!held) close(fd);
      throw;
    }
  }
}

bool DiskFiles::hold_open(const char* name, int fd) {
  for (Open& o : open_) {
    if (o.fd >= 0) continue;
    if (!copy(o.name, sizeof o.name, name)) return false;
    o.fd = fd;
    return true;
  }
  return false;
}

int DiskFiles::held_fd(const char* name) const {
  for (const Open& o : open_)
    if (o.fd >= 0 && std::strcmp(o.name, name) == 0) return o.fd;
  return -1;
}

bool DiskFiles::full_path(const char* name, char* out) {
  if (name[0] == '/' || !root_[0]) return copy(out, PATH_MAX, name);
  return copy(out, PATH_MAX, root_, "/", name);
}

bool DiskFiles::failed(const char* what, const char* path, const char* why) {
  std::snprintf(reason_, sizeof reason_, "%s", why);
  if (log_) std::fprintf(log_, "gorvel: could not %s %s: %s\n", what, path, why);
  return false;
}

bool DiskFiles::failed(const char* what, const char* path, int err) {
  if (err == EWOULDBLOCK) return failed(what, path, "locked by another program");
  return failed(what, path, std::strerror(err));
}

int DiskFiles::put_all(int fd, const uint8_t* data, int len) {
  for (int done = 0; done < len;) {
    ssize_t n = put(fd, data + done, static_cast<size_t>(len - done), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<int>(n);
  }
  return 0;
}

int DiskFiles::read_all(int fd, uint8_t* buf, int cap) {
  int n = 0;
  while (n < cap) {
    ssize_t got = get(fd, buf + n, static_cast<size_t>(cap - n), n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    n += static_cast<int>(got);
  }
  return n;
}

int DiskFiles::read(const char* name, uint8_t* buf, int cap) {
  reason_[0] = 0;
  char path[PATH_MAX];
  if (!full_path(name, path)) {
    failed("read", name, ENAMETOOLONG);
    return kUnreadable;
  }
  if (const int fd = held_fd(name); fd >= 0) return read_held(path, fd, buf, cap);
  // Not blocking on open, so a pipe in the file's place cannot hang the game.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return kNoFile;
    failed("read", path, errno);
    return kUnreadable;
  }
  struct stat st;
  int n = -1, err = 0;
  if (fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = -1;  // a pipe or a device: no error number says so
  else if (!take_lock(fd, LOCK_SH, false) || (n = read_all(fd, buf, cap)) < 0)
    err = errno;
  close(fd);
  if (n >= 0) return n;
  if (err < 0)
    failed("read", path, "not a regular file");
  else
    failed("read", path, err);
  return kUnreadable;
}

bool DiskFiles::hold(const char* path, const char* target, Held& h) {
  // A writer that replaced the list by rename while this one waited leaves it holding the old
  // file: it lets go and takes the new one.
  for (int tries = 0; tries < 100; ++tries) {
    struct stat st;
    if (lstat(target, &st) == 0) {
      if (!S_ISREG(st.st_mode)) return failed("write", path, "not a regular file");
      int fd = open(target, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;
      if (fd < 0) return failed("write", path, errno);
      struct stat now;
      if (!take_lock(fd, LOCK_EX, false)) {
        int err = errno;
        close(fd);
        return failed("write", path, err);
      }
      if (fstat(fd, &h.st) == 0 && lstat(target, &now) == 0 && same_file(h.st, now)) {
        h.fd = fd;
        h.exists = true;
        return true;
      }
      close(fd);
      continue;
    }
    if (errno != ENOENT) return failed("write", path, errno);
    make_parents(target);
    char dir[PATH_MAX];
    dir_name(target, dir, sizeof dir);
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed("write", path, errno);
    if (!take_lock(fd, LOCK_EX, false)) {
      int err = errno;
      close(fd);
      return failed("write", path, err);
    }
    if (lstat(target, &st) != 0 && errno == ENOENT) {
      h.fd = fd;
      h.exists = false;
      return true;
    }
    close(fd);  // another game made the list meanwhile
  }
  return failed("write", path, EWOULDBLOCK);
}

// A held file is locked like any other, and let go at once: the descriptor stays open, and a
// lock is held only as long as the read or the update.
int DiskFiles::read_held(const char* path, int fd, uint8_t* buf, int cap) {
  int n = -1;
  if (take_lock(fd, LOCK_SH, true)) n = read_all(fd, buf, cap);
  const int err = errno;
  flock(fd, LOCK_UN);
  if (n >= 0) return n;
  failed("read", path, err);
  return kUnreadable;
}

bool DiskFiles::update_held(const char* path, int fd, uint8_t* buf, int cap, Change& change) {
  if (!take_lock(fd, LOCK_EX, true)) return failed("write", path, errno);
  bool ok = true;
  const int n = read_all(fd, buf, cap);
  if (n < 0) {
    ok = failed("read", path, errno);
  } else if (const int len = change.make(buf, n, cap); len >= 0) {
    ok = in_place(path, fd, buf, len);
  }
  flock(fd, LOCK_UN);
  return ok;
}

bool DiskFiles::update(const char* name, uint8_t* buf, int cap, Change& change) {
  reason_[0] = 0;
  char path[PATH_MAX];
  if (!full_path(name, path)) return failed("write", name, ENAMETOOLONG);
  if (const int fd = held_fd(name); fd >= 0) return update_held(path, fd, buf, cap, change);
  char target[PATH_MAX];
  if (!resolve(path, target)) return failed("write", path, errno);
  Held h;
  if (!hold(path, target, h)) return false;
  bool ok = rewrite(path, target, h, buf, cap, change);
  close(h.fd);  // and with it the lock
  return ok;
}

bool DiskFiles::rewrite(const char* path, const char* target, const Held& h, uint8_t* buf, int cap,
                        Change& change) {
  int n = kNoFile;
  if (h.exists && (n = read_all(h.fd, buf, cap)) < 0) return failed("read", path, errno);
  int len = change.make(buf, n, cap);
  if (len < 0) return true;
  if (h.exists) {
    char dir[PATH_MAX];
    dir_name(target, dir, sizeof dir);
    if (h.st.st_nlink > 1 || faccessat(AT_FDCWD, dir, W_OK | X_OK, AT_EACCESS) != 0)
      return in_place(path, h.fd, buf, len);
  }
  return by_rename(path, target, h, buf, len);
}

bool DiskFiles::in_place(const char* path, int fd, const uint8_t* data, int len) {
  // Room first, so that a full disk fails before a byte of the list has changed.
  if (len > 0 && reserve(fd, len) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    return failed("write", path, errno);
  if (const int err = put_all(fd, data, len)) return failed("write", path, err);
  if (ftruncate(fd, len) != 0 || flush(fd) != 0) return failed("write", path, errno);
  return true;
}

bool DiskFiles::by_rename(const char* path, const char* target, const Held& h, const uint8_t* data,
                          int len) {
  remove_stale(target);
  char temp[PATH_MAX];
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    if (!temp_name(target, attempt, temp)) return failed("write", path, ENAMETOOLONG);
    fd = create(temp);
    if (fd < 0 && errno != EEXIST) return failed("write", path, errno);
  }
  if (fd < 0) return failed("write", path, EEXIST);

  int err = put_all(fd, data, len);
  if (!err && h.exists) {
    keep_owner(fd, h.st);
    if (fchmod(fd, h.st.st_mode & 07777) != 0) err = errno;
  }
  if (!err && flush(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && replace(temp, target) != 0) err = errno;
  if (err) {
    unlink(temp);
    return failed("write", path, err);
  }
  sync_dir(target);
  return true;
}

int DiskFiles::create(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t DiskFiles::get(int fd, void* buf, size_t n, off_t at) {
  return pread(fd, buf, n, at);
}

ssize_t DiskFiles::put(int fd, const void* data, size_t n, off_t at) {
  return pwrite(fd, data, n, at);
}

int DiskFiles::reserve(int fd, off_t len) {
  return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, len);
}

int DiskFiles::flush(int fd) {
  return fsync(fd);
}

int DiskFiles::replace(const char* from, const char* to) {
  return rename(from, to);
}

}  // namespace platform
