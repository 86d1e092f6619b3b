#include "platform/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links

bool copy(char* out, size_t size, const char* a, const char* b = "", const char* c = "") {
  int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// Where the file name in `path` starts: just after its last '/', or 0.
size_t name_start(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<size_t>(slash - path) + 1 : 0;
}

// Follows `path` through any symbolic links to the file they name (which need not exist yet).
bool resolve(const char* path, char* out) {
  if (!copy(out, PATH_MAX, path)) return false;
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    ssize_t n = readlink(out, link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = 0;
    // A relative link is taken from the link's own directory.
    size_t d = link[0] == '/' ? 0 : name_start(out);
    char next[PATH_MAX];
    int m = std::snprintf(next, sizeof next, "%.*s%s", static_cast<int>(d), out, link);
    if (m < 0 || m >= PATH_MAX) return false;
    std::memcpy(out, next, static_cast<size_t>(m) + 1);
  }
  errno = ELOOP;
  return false;
}

// Creates the missing directories above `path`. Errors are left for the file's own creation
// to find.
void make_parents(const char* path) {
  char dir[PATH_MAX];
  size_t d = name_start(path);
  std::memcpy(dir, path, d);
  dir[d] = 0;
  for (size_t k = 1; k < d; ++k) {
    if (dir[k] != '/') continue;
    dir[k] = 0;
    mkdir(dir, 0700);
    dir[k] = '/';
  }
}

// The temporary file beside `target`: its name hidden behind a dot and marked with the process.
bool temp_name(const char* target, int attempt, char* out) {
  size_t d = name_start(target);
  int n = std::snprintf(out, PATH_MAX, "%.*s.%s.%ld.%d", static_cast<int>(d), target, target + d,
                        static_cast<long>(getpid()), attempt);
  return n >= 0 && n < PATH_MAX;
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
  size_t d = name_start(path);
  std::memcpy(dir, path, d);
  dir[d] = 0;
  int fd = open(d ? dir : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The home directory: $HOME, else the user database's entry.
const char* home() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
}

}  // namespace

int DiskFiles::read(const char* path, uint8_t* buf, int cap) {
  // Not blocking on open, so a pipe in the file's place cannot hang the game.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int n = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) n = -1;
  while (n >= 0 && n < cap) {
    ssize_t got = ::read(fd, buf + n, static_cast<size_t>(cap - n));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) n = -1;
    if (got <= 0) break;
    n += static_cast<int>(got);
  }
  close(fd);
  return n;
}

bool DiskFiles::write(const char* path, const uint8_t* data, int len) {
  char target[PATH_MAX];
  if (!resolve(path, target)) return false;
  struct stat old;
  bool exists = lstat(target, &old) == 0;
  if (exists) {
    // A list that could not be read would be replaced by one holding only the new score.
    if (!S_ISREG(old.st_mode) || faccessat(AT_FDCWD, target, R_OK | W_OK, AT_EACCESS) != 0)
      return false;
  } else if (errno != ENOENT) {
    return false;
  } else {
    make_parents(target);
  }

  char temp[PATH_MAX];
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    if (!temp_name(target, attempt, temp)) return false;
    fd = create(temp);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  bool ok = true;
  for (int done = 0; ok && done < len;) {
    ssize_t n = put(fd, data + done, static_cast<size_t>(len - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<int>(n);
  }
  if (ok && exists) {
    keep_owner(fd, old);
    ok = fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && flush(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && replace(temp, target) == 0;
  if (!ok) {
    unlink(temp);
    return false;
  }
  sync_dir(target);
  return true;
}

void DiskFiles::score_dir(const char* program_dir, char* out, int size) {
  auto n = static_cast<size_t>(size);
  static constexpr const char* kLists[] = {"/Gorvel.sc1", "/Gorvel.sc2"};
  for (const char* name : kLists) {
    char path[PATH_MAX];
    struct stat st;
    if (copy(path, sizeof path, program_dir, name) && lstat(path, &st) == 0 &&
        copy(out, n, program_dir))
      return;
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/' && copy(out, n, data, "/gorvel")) return;
  const char* h = home();
  if (h && copy(out, n, h, "/.local/share/gorvel")) return;
  copy(out, n, program_dir);
}

int DiskFiles::create(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t DiskFiles::put(int fd, const void* data, size_t n) {
  return ::write(fd, data, n);
}

int DiskFiles::flush(int fd) {
  return fsync(fd);
}

int DiskFiles::replace(const char* from, const char* to) {
  return rename(from, to);
}

}  // namespace platform
