/*
 * Builds path text in fixed arrays and uses it to find or create folders. `Path` gathers pieces
 * and remembers a failure, so callers can chain `add` and test `ok` or `copy_to` once at the end.
 * `xdg_dir` joins the environment or `home` with a leaf this way, and `make_dirs` works on such a
 * copy.
 */
#include "platform/path.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

Path& Path::add(const char* s) {
  return add(s, std::strlen(s));
}

Path& Path::add(const char* s, size_t n) {
  // `>=` keeps a byte for the terminator. Once a piece has failed, later ones are refused too, so
  // a path with a gap in it cannot pass for a whole one.
  if (!ok_ || n_ + n >= sizeof s_) {
    ok_ = false;
    return *this;
  }
  std::memcpy(s_ + n_, s, n);
  n_ += n;
  s_[n_] = 0;
  return *this;
}

Path& Path::add_number(int64_t v) {
  char d[24];
  return add(d, static_cast<size_t>(format_decimal(v, d)));
}

bool Path::copy_to(char* out, size_t size) const {
  if (!ok_ || n_ >= size) return false;
  std::memcpy(out, s_, n_ + 1);
  return true;
}

int format_decimal(int64_t v, char* out) {
  char d[24];
  int k = 0;
  // Negated as unsigned, since the lowest int64_t has no positive counterpart.
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Digits come out last first, so -45 is gathered as "54-" and reversed below; the do loop gives
  // zero its one digit.
  do {
    d[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) d[k++] = '-';
  for (int j = 0; j < k; ++j) out[j] = d[k - 1 - j];
  return k;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void dir_name(const char* path, char* out, int size) {
  if (size <= 0) return;
  const char* src = path;
  // "/usr/bin/x" has its name at 9, giving 8 bytes, "/usr/bin"; "x" gives -1 and "/x" gives 0.
  int n = static_cast<int>(base_name(path) - path) - 1;
  if (n < 0) {
    src = ".";
    n = 1;
  } else if (n == 0) {
    n = 1;  // the root keeps its slash
  }
  if (n > size - 1) n = size - 1;
  std::memcpy(out, src, static_cast<size_t>(n));
  out[n] = 0;
}

void own_path(const char* argv0, char* out, int size) {
  // `readlink` writes no terminator, so a byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", out, static_cast<size_t>(size) - 1);
  if (n > 0) {
    out[n] = 0;
    return;
  }
  Path p(argv0 ? argv0 : "gorvel");
  if (!p.copy_to(out, static_cast<size_t>(size))) out[0] = 0;
}

const char* home() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  // The entry lies in storage the C library owns and may overwrite at the next lookup, so the
  // result should be copied soon.
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
}

bool xdg_dir(const char* var, const char* fallback, const char* leaf, Path& out) {
  out = Path();
  const char* v = std::getenv(var);
  if (v && v[0] == '/') {
    out.add(v);
  } else if (const char* h = home()) {
    out.add(h).add("/").add(fallback);
  } else {
    return false;
  }
  // `leaf` brings its own leading slash; none is added here.
  return out.add(leaf).ok();
}

bool make_dirs(const char* dir, unsigned mode) {
  char s[PATH_MAX];
  if (!Path(dir).copy_to(s, sizeof s)) return false;
  // Cuts the copy at each slash in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
  // root's slash.
  for (size_t k = 1; s[k - 1]; ++k) {
    if (s[k] != '/' && s[k] != 0) continue;
    const char keep = s[k];
    s[k] = 0;
    if (mkdir(s, static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    s[k] = keep;
  }
  // EEXIST also comes back for a plain file, so only this check tells that `dir` is a folder.
  struct stat st;
  return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
