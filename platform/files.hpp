#pragma once
// Score-list files on the real file system.

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/machine.hpp"

namespace platform {

// Calls `each(dir_fd, name, st)` for each regular file in the folder `dir` whose name `wanted`
// takes, `dir_fd` the folder's descriptor. A symbolic link is never taken for one, even a link
// to a file: its own kind is looked at, not its target's. False when the folder cannot be read.
bool for_each_regular_file(
    const char* dir, const std::function<bool(const char* name)>& wanted,
    const std::function<void(int dir_fd, const char* name, const struct stat& st)>& each);

class DiskFiles : public Files {
 public:
  // Every failure is told on `log` in one line, "gorvel: could not write PATH: reason" (or
  // "could not read"); nothing is told when `log` is null. A file's name is taken from `root`
  // (a folder) unless it is a whole path, as `openat` takes it; without a root, from the
  // working folder.
  explicit DiskFiles(std::FILE* log = stderr) : log_(log) {}
  explicit DiskFiles(const std::string& root, std::FILE* log = stderr);

  // Has the file `name` (under the root) read and written only through `fd`, a descriptor
  // open for reading and writing, never again by its path: for a file that the program could
  // open only while it held a privilege it has given up since. Such a file is rewritten in
  // place, under the same locks. The descriptor stays open for the program's life. False when
  // no more can be held.
  bool hold_open(const char* name, int fd);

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
  // What waits while another program holds a file locked, in place of a plain sleep.
  class Wait {
   public:
    // Waits about `ms` milliseconds, answering what comes meanwhile: it may end the program
    // (by throwing), as a signal does. `first` for the first call of each wait.
    virtual void waiting(int ms, bool first) = 0;
    // The wait is over, the file taken or given up.
    virtual void waited() = 0;

   protected:
    ~Wait() = default;
  };
  // Every wait for a lock goes through `wait` (null: a plain sleep, deaf to all).
  void set_wait(Wait* wait) { wait_ = wait; }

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
  static constexpr int kHeld = 4;
  struct Open {
    char name[64] = {};
    int fd = -1;
  };
  bool take_lock(int fd, int how, bool held);
  bool full_path(const char* name, char* out);
  int held_fd(const char* name) const;
  int read_held(const char* path, int fd, uint8_t* buf, int cap);
  bool update_held(const char* path, int fd, uint8_t* buf, int cap, Change& change);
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
  Wait* wait_ = nullptr;
  char root_[PATH_MAX] = {};
  Open open_[kHeld];
  char reason_[160] = {};
};

}  // namespace platform
