#pragma once
// What the shelf of recordings takes from Linux that Emscripten's system lacks, for the page's
// build of it (included first): getdents over a buffer of bytes, and renameat2's
// RENAME_NOREPLACE. The page runs one program on one thread, so nothing can come between the
// look at the target and the rename.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

inline ssize_t getdents(int fd, char* buf, size_t size) {
  return getdents(fd, reinterpret_cast<struct dirent*>(buf), size);
}

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  struct stat st;
  if ((flags & RENAME_NOREPLACE) && fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from_dir, from, to_dir, to);
}
#endif
