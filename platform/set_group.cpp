/*
 * Detects a set-group-id run, opens files by that group and gives it up; open_group_file compares
 * against the effective group, so it has to run before drop_group.
 */
#include "platform/set_group.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool has_set_group() {
  return getegid() != getgid();
}

int open_group_file(const char* path, const char** why) {
  const char* ignored;
  const char*& reason = why ? *why : ignored;
  const int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
    return -1;
  }
  // Checking the descriptor rather than the path means a rename in between cannot swap the file.
  struct stat st;
  if (fstat(fd, &st) != 0)
    reason = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    reason = "not a regular file";
  else if (st.st_uid != 0 || st.st_gid != getegid())
    reason = "not owned by root and the program's group";
  else if (st.st_nlink != 1)
    reason = "more than one name";
  else
    return fd;
  close(fd);
  return -1;
}

bool drop_group() {
  // Both are read first, as setresgid overwrites the effective group.
  const gid_t set = getegid(), own = getgid();
  if (setresgid(own, own, own) != 0) return false;
  gid_t r, e, s;
  if (getresgid(&r, &e, &s) != 0 || r != own || e != own || s != own) return false;
  // With own 1000 and set 60, setegid(60) must now fail.
  return set == own || (setegid(set) != 0 && getegid() == own);
}

void keep_undumpable() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace platform
