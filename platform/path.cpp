#include "platform/path.hpp"

#include <unistd.h>

#include <cstdio>

namespace platform {

void program_dir(const char* path, char* out, int size) {
  if (size <= 0) return;
  int last = -1;
  for (int k = 0; path[k]; ++k)
    if (path[k] == '/') last = k;
  const char* src = path;
  int n = last;
  if (last < 0) {
    src = ".";
    n = 1;
  } else if (last == 0) {
    n = 1;  // the root directory keeps its slash
  }
  if (n > size - 1) n = size - 1;
  for (int k = 0; k < n; ++k) out[k] = src[k];
  out[n] = 0;
}

void own_path(const char* argv0, char* out, int size) {
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n > 0) {
    out[n] = 0;
    return;
  }
  std::snprintf(out, size, "%s", argv0 ? argv0 : "gorvel");
}

}  // namespace platform
