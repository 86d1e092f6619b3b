#include "platform/replay/shelf.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/path.hpp"

namespace platform::replay {

namespace {

constexpr const char* kSuffix = ".replay";
constexpr const char* kPlace = "/gorvel/replays";

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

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

bool Shelf::save(const Recorder& recording, char* name, int size) const {
  if (!dir_[0] || !make_dirs(dir_)) return false;
  Path final_path;
  Path leaf;
  for (int attempt = 1; attempt < 100; ++attempt) {
    leaf = Path();
    leaf.add(recording.began()).add("_").add(recording.points());
    // A second game begun in the same second with the same points sorts after the first.
    if (attempt > 1) leaf.add("_").add(attempt);
    leaf.add(kSuffix);
    final_path = Path();
    final_path.add(dir_).add("/").add(leaf.c_str());
    if (!final_path.ok() || !leaf.ok()) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (!exists(final_path.c_str())) break;
  }
  Path temp;
  temp.add(dir_).add("/.").add(leaf.c_str()).add(".").add(static_cast<long>(getpid())).add(".tmp");
  if (!temp.ok()) {
    errno = ENAMETOOLONG;
    return false;
  }
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = recording.write(fd);
  ok = ok && fsync(fd) == 0;
  int saved = errno;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), final_path.c_str()) == 0;
  if (!ok) {
    saved = errno ? errno : saved;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  int d = open(dir_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);  // the rename reaches the disk with its folder
    close(d);
  }
  if (name && size > 0) {
    size_t n = std::min(leaf.size(), static_cast<size_t>(size) - 1);
    std::memcpy(name, leaf.c_str(), n);
    name[n] = 0;
  }
  return true;
}

// Reads the folder with getdents64 into a fixed buffer: no allocation between games.
void Shelf::prune(int keep) const {
  for (;;) {
    int d = open(dir_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    int count = 0;
    char oldest[256] = "";
    alignas(8) char buf[8192];
    for (;;) {
      ssize_t n = getdents64(d, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<dirent64*>(buf + at);
        at += e->d_reclen;
        if (!is_recording(e->d_name)) continue;
        ++count;
        if (!oldest[0] || std::strcmp(e->d_name, oldest) < 0) {
          std::strncpy(oldest, e->d_name, sizeof oldest - 1);
          oldest[sizeof oldest - 1] = 0;
        }
      }
    }
    const bool more = count > keep && oldest[0] && unlinkat(d, oldest, 0) == 0;
    close(d);
    if (!more) return;
  }
}

}  // namespace platform::replay
