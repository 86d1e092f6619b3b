#pragma once
// Score-list files on the real file system.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#include "platform/machine.hpp"

namespace platform {

class DiskFiles : public Files {
 public:
  // Every failure is told on `log` in one line, "gorvel: could not write PATH: reason" (or
  // "could not read"); nothing is told when `log` is null.
  explicit DiskFiles(std::FILE* log = stderr) : log_(log) {}

  // Only a regular file is read. The read takes a shared lock, so a list that `update`
  // rewrites in place is never seen half-written.
  int read(const char* path, uint8_t* buf, int cap) override;
  // The lock is on the list itself (a symbolic link is followed to it), so it holds however the
  // list is written and under whichever name a hard link gives it; while there is no list yet,
  // on its folder. Missing folders on the way are created (0700).
  //
  // The new content goes to a temporary file beside the old one, reaches the disk, and then
  // takes the old one's name in one rename, with its owner and permissions: a crash or a
  // failure at any step leaves either the old file or the new one, whole, and the link that
  // led to it. Temporary files that a killed write left behind are removed first. Where no
  // file can be made beside the list (a folder the user may not write), or the list has more
  // than one name (hard links), it is rewritten in place instead, in one write, with room
  // reserved first so a full disk changes nothing. An existing file that the user may not
  // both read and write is refused, as is anything but a regular file.
  bool update(const char* path, uint8_t* buf, int cap, Change& change) override;
  // The program's directory when one of the lists `names` already stands there (brought
  // along, as on DOS); otherwise $XDG_DATA_HOME/gorvel, by default ~/.local/share/gorvel.
  void score_dir(const char* program_dir, std::span<const char* const> names, char* out,
                 int size) override;

  // Why the last read or update failed, as the system says it.
  const char* reason() const { return reason_; }

  // How long a lock that another program holds is waited for before giving up.
  int lock_wait_ms = 10000;

 protected:
  // The steps that a real disk can fail, one system call each, so a test can make any one of
  // them fail.
  virtual int create(const char* path);  // a new file, opened for writing
  virtual ssize_t get(int fd, void* buf, size_t n, off_t at);
  virtual ssize_t put(int fd, const void* data, size_t n, off_t at);
  virtual int reserve(int fd, off_t len);  // disk space for a rewrite in place
  virtual int flush(int fd);
  virtual int replace(const char* from, const char* to);

 private:
  struct Held {
    int fd = -1;          // the list, or its folder while there is no list
    bool exists = false;  // whether there is a list
    struct stat st {};    // the list's, when there is one
  };
  bool hold(const char* path, const char* target, Held& h);
  bool rewrite(const char* path, const char* target, const Held& h, uint8_t* buf, int cap,
               Change& change);
  bool in_place(const char* path, int fd, const uint8_t* data, int len);
  bool by_rename(const char* path, const char* target, const Held& h, const uint8_t* data, int len);
  int put_all(int fd, const uint8_t* data, int len);  // 0, or why it failed
  int read_all(int fd, uint8_t* buf, int cap);
  bool failed(const char* what, const char* path, const char* why);
  bool failed(const char* what, const char* path, int err);

  std::FILE* log_;
  char reason_[160] = {};
};

}  // namespace platform
