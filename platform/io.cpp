/*
 * Repeats `write` until the buffer is used up, moving past the bytes each call took, so a short
 * write is resumed.
 */
#include "platform/io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool write_all(int fd, const void* data, size_t n) {
  auto p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out = {fd, POLLOUT, 0};
      // An interrupted `poll` simply leads to another `write` attempt.
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace platform
