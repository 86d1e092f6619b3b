#pragma once
// Score-list files on the real file system.

#include <sys/types.h>

#include "platform/machine.hpp"

namespace platform {

class DiskFiles : public Files {
 public:
  // Only a regular file is read; anything else (a directory, a device, a pipe) reads as no file.
  int read(const char* path, uint8_t* buf, int cap) override;
  // The new content goes to a temporary file beside the old one, reaches the disk, and then
  // takes the old one's name in one rename, with its permissions: a crash or a failure at any
  // step leaves either the old file or the new one, whole. A symbolic link is followed and its
  // target replaced, so a list shared through a link stays shared. An existing file that the
  // user may not both read and write is refused, as is anything but a regular file. Missing
  // directories on the way are created (0700).
  bool write(const char* path, const uint8_t* data, int len) override;
  // The program's directory when a list already stands there (brought along, as on DOS);
  // otherwise $XDG_DATA_HOME/gorvel, by default ~/.local/share/gorvel.
  void score_dir(const char* program_dir, char* out, int size) override;

 protected:
  // The steps of a write that a real disk can fail, one system call each, so a test can make
  // any one of them fail.
  virtual int create(const char* path);  // a new file, opened for writing
  virtual ssize_t put(int fd, const void* data, size_t n);
  virtual int flush(int fd);
  virtual int replace(const char* from, const char* to);
};

}  // namespace platform
