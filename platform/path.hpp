#pragma once
// Paths: built in fixed arrays, with nothing that is not async-signal-safe, so the crash path
// can use them too; and the few places a path is found or made.

#include <limits.h>

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace platform {

// A path (or any short text) built up piece by piece in a fixed array. A piece that does not
// fit leaves the path as it was and marks it not `ok`.
class Path {
 public:
  Path() = default;
  explicit Path(const char* s) { add(s); }

  Path& add(const char* s);
  Path& add(const char* s, size_t n);
  template <std::integral T>
  Path& add(T v) {  // in decimal
    return add_number(static_cast<int64_t>(v));
  }

  const char* c_str() const { return s_; }
  size_t size() const { return n_; }
  bool ok() const { return ok_; }
  // Copies the path into `out` (of `size` bytes); false, leaving `out` alone, when it does not
  // fit or is not `ok`.
  bool copy_to(char* out, size_t size) const;

 private:
  Path& add_number(int64_t v);

  char s_[PATH_MAX] = {};
  size_t n_ = 0;
  bool ok_ = true;
};

// Writes `v` in decimal into `out` (room for 21 bytes) and returns its length. No terminator.
int format_decimal(int64_t v, char* out);

// Where the last name of `path` starts: just after its last '/', or at the start.
const char* base_name(const char* path);

// The folder that holds `path`: everything before its last '/', "." when there is none, "/"
// for a name in the root. Written into `out` (of `size` bytes), cut to fit.
void dir_name(const char* path, char* out, int size);

// The running program's own path: the kernel's word for it, else `argv0` (else "gorvel").
// Written into `out` (of `size` bytes), cut to fit.
void own_path(const char* argv0, char* out, int size);

// The home folder: $HOME when it is absolute, else the user database's entry; null when there
// is neither.
const char* home();

// The user's folder of one XDG kind: $`var` when it is set to an absolute path, else
// `fallback` (such as ".local/share") under the home folder; then `leaf` (such as
// "/gorvel"). False when there is no home folder or the path does not fit.
bool xdg_dir(const char* var, const char* fallback, const char* leaf, Path& out);

// Creates `dir` and the folders above it that are missing, with `mode`. True when `dir` is
// a folder afterwards.
bool make_dirs(const char* dir, unsigned mode = 0700);

}  // namespace platform
