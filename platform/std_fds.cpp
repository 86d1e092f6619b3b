#include "platform/std_fds.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool open_std_fds() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // A new file takes the lowest free number: this one, as those below it are open by now.
    if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
  }
  return true;
}

}  // namespace platform
