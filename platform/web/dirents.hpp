#pragma once
// Emscripten's getdents takes the folder's entries as `dirent` records, where Linux's takes any
// buffer: the shelf of recordings, which reads its folder into a buffer of bytes, is built for
// the page with this header included first.

#include <dirent.h>
#include <sys/types.h>

inline ssize_t getdents(int fd, char* buf, size_t size) {
  return getdents(fd, reinterpret_cast<struct dirent*>(buf), size);
}
