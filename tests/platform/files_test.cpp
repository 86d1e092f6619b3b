#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes pattern(int n, int seed) {
  Bytes b(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) b[static_cast<size_t>(k)] = static_cast<uint8_t>(k * 7 + seed);
  return b;
}

const Bytes kOld = pattern(600, 1);
const Bytes kNew = pattern(1200, 2);

// Each test works in a folder of its own, with XDG_DATA_HOME and HOME pointing into it, so no
// player's list is ever touched.
class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gorvel-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    chmod(root_.c_str(), 0755);  // another user may look in, for the tests that run as one
    save("XDG_DATA_HOME");
    save("HOME");
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      if (!e.is_symlink(ec) && e.is_directory(ec)) chmod(e.path().c_str(), 0755);
    fs::remove_all(root_, ec);
  }

  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  void put(const std::string& rel, const Bytes& b, mode_t mode = 0644) {
    fs::create_directories(fs::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    chmod(path(rel).c_str(), mode);
  }
  Bytes get(const std::string& rel) const {
    std::ifstream f(path(rel), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
  }
  mode_t mode(const std::string& rel) const {
    struct stat st {};
    stat(path(rel).c_str(), &st);
    return st.st_mode & 07777;
  }
  // The names in a folder, to see that no temporary file is left behind.
  std::vector<std::string> names(const std::string& rel) const {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(path(rel))) n.push_back(e.path().filename());
    std::sort(n.begin(), n.end());
    return n;
  }

  std::string root_;

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  mode_t old_umask_ = 022;
};

using platform::Files;

// A change that puts fixed bytes in place of whatever the file holds, noting what it found.
struct Put final : Files::Change {
  explicit Put(Bytes b) : bytes(std::move(b)) {}
  int make(uint8_t* buf, int n, int cap) override {
    if (n >= 0) found = Bytes(buf, buf + n);
    if (during) during();
    if (static_cast<int>(bytes.size()) > cap) return -1;
    std::copy(bytes.begin(), bytes.end(), buf);
    return static_cast<int>(bytes.size());
  }
  Bytes bytes;
  std::optional<Bytes> found;    // the file's content, when there was a file
  std::function<void()> during;  // runs while the file is held
};

constexpr int kCap = 4096;

bool update(Files& f, const std::string& p, Put& put) {
  uint8_t buf[kCap];
  return f.update(p.c_str(), buf, kCap, put);
}

bool write(Files& f, const std::string& p, const Bytes& b) {
  Put put(b);
  return update(f, p, put);
}

// The lines a DiskFiles told, on a file of their own.
struct Log {
  Log() : f(std::tmpfile()) {}
  ~Log() { std::fclose(f); }
  std::string text() const {
    std::fflush(f);
    std::string s;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = pread(fileno(f), buf, sizeof buf, at)) > 0; at += n)
      s.append(buf, static_cast<size_t>(n));
    return s;
  }
  std::FILE* f;
};

std::string line(const char* verb, const std::string& p, const char* why) {
  return std::string("gorvel: could not ") + verb + " " + p + ": " + why + "\n";
}

// What the lists' folder holds: the list, and its second name when it has one.
std::vector<std::string> listed(bool linked) {
  if (linked) return {"Gorvel.sc1", "ook"};
  return {"Gorvel.sc1"};
}

ino_t inode(const std::string& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_ino;
}

// Runs `f` in a child process as an ordinary user (nobody, when the tests run as root, who
// would pass every permission check), and gives its answer.
bool as_user(const std::function<bool()>& f) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    _exit(f() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the child could not run";
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(Disk, ReadGivesTheFilesFirstBytesOrSaysWhyNot) {
  put("lijst", kNew);
  put("leeg", {});
  mkdir(path("map").c_str(), 0755);
  mkfifo(path("pijp").c_str(), 0644);
  uint8_t buf[2000];
  struct {
    const char* name;
    int cap;
    int got;
    const char* why;  // what the line told says, or nothing told
  } cases[] = {{"lijst", 2000, 1200, nullptr},
               {"lijst", 1000, 1000, nullptr},
               {"leeg", 2000, 0, nullptr},
               {"nergens", 2000, Files::kNoFile, nullptr},
               {"map", 2000, Files::kUnreadable, "Is a directory"},
               {"pijp", 2000, Files::kUnreadable, "not a regular file"},
               {"lijst/binnen", 2000, Files::kUnreadable, "Not a directory"}};
  for (const auto& c : cases) {
    Log log;
    platform::DiskFiles f(log.f);
    EXPECT_EQ(f.read(path(c.name).c_str(), buf, c.cap), c.got) << c.name;
    EXPECT_EQ(log.text(), c.why ? line("read", path(c.name), c.why) : "") << c.name;
    EXPECT_STREQ(f.reason(), c.why ? c.why : "") << c.name;
    if (c.got > 0) {
      EXPECT_EQ(Bytes(buf, buf + c.got), Bytes(kNew.begin(), kNew.begin() + c.got));
    }
  }
  // A list the user may not read is there all the same.
  put("geheim", kNew, 0200);
  const std::string p = path("geheim");
  EXPECT_TRUE(as_user([&] {
    Log log;
    platform::DiskFiles f(log.f);
    return f.read(p.c_str(), buf, 2000) == Files::kUnreadable &&
           log.text() == line("read", p, "Permission denied");
  }));
}

TEST_F(Disk, AnUpdateReadsTheFileAsItIsAndReplacesItWholeKeepingItsPermissions) {
  platform::DiskFiles f;
  put("lijsten/Gorvel.sc1", kOld, 0640);
  Put put(kNew);
  ASSERT_TRUE(update(f, path("lijsten/Gorvel.sc1"), put));
  EXPECT_EQ(put.found, kOld);
  EXPECT_EQ(get("lijsten/Gorvel.sc1"), kNew);
  EXPECT_EQ(mode("lijsten/Gorvel.sc1"), 0640u);
  EXPECT_EQ(names("lijsten"), std::vector<std::string>{"Gorvel.sc1"});
  // A new file: nothing found, the usual permissions.
  Put first(kOld);
  ASSERT_TRUE(update(f, path("lijsten/Gorvel.sc2"), first));
  EXPECT_EQ(first.found, std::nullopt);
  EXPECT_EQ(mode("lijsten/Gorvel.sc2"), 0644u);
  EXPECT_EQ(get("lijsten/Gorvel.sc2"), kOld);
}

TEST_F(Disk, AChangeThatKeepsTheFileWritesNothing) {
  put("Gorvel.sc1", kOld, 0640);
  struct Keep final : Files::Change {
    int make(uint8_t*, int, int) override { return -1; }
  } keep;
  const ino_t before = inode(path("Gorvel.sc1"));
  uint8_t buf[kCap];
  platform::DiskFiles f;
  EXPECT_TRUE(f.update(path("Gorvel.sc1").c_str(), buf, kCap, keep));
  EXPECT_EQ(get("Gorvel.sc1"), kOld);
  EXPECT_EQ(inode(path("Gorvel.sc1")), before);
  EXPECT_TRUE(f.update(path("nieuw/Gorvel.sc2").c_str(), buf, kCap, keep));
  EXPECT_FALSE(fs::exists(path("nieuw/Gorvel.sc2")));
}

TEST_F(Disk, MissingFoldersAreCreatedForTheUserAlone) {
  platform::DiskFiles f;
  ASSERT_TRUE(write(f, path("data/gorvel/Gorvel.sc1"), kNew));
  EXPECT_EQ(get("data/gorvel/Gorvel.sc1"), kNew);
  EXPECT_EQ(mode("data"), 0700u);
  EXPECT_EQ(mode("data/gorvel"), 0700u);
}

TEST_F(Disk, ALinkedListIsReplacedWhereItLives) {
  platform::DiskFiles f;
  put("gedeeld/lijst", kOld, 0664);
  put("gedeeld/tweede", kOld);
  mkdir(path("spel").c_str(), 0755);
  ASSERT_EQ(symlink("../gedeeld/lijst", path("spel/Gorvel.sc1").c_str()), 0);
  // A chain: an absolute link to a relative one.
  ASSERT_EQ(symlink(path("gedeeld/via").c_str(), path("spel/Gorvel.sc2").c_str()), 0);
  ASSERT_EQ(symlink("tweede", path("gedeeld/via").c_str()), 0);
  ASSERT_EQ(symlink("../gedeeld/nieuw", path("spel/leeg").c_str()), 0);

  for (const char* link : {"spel/Gorvel.sc1", "spel/Gorvel.sc2", "spel/leeg"})
    ASSERT_TRUE(write(f, path(link), kNew)) << link;
  EXPECT_EQ(get("gedeeld/lijst"), kNew);
  EXPECT_EQ(mode("gedeeld/lijst"), 0664u);
  EXPECT_EQ(get("gedeeld/tweede"), kNew);
  EXPECT_EQ(get("gedeeld/nieuw"), kNew) << "a link to a list not yet written";
  for (const char* link : {"spel/Gorvel.sc1", "spel/Gorvel.sc2", "gedeeld/via", "spel/leeg"})
    EXPECT_TRUE(fs::is_symlink(path(link))) << link << " is still a link";
  EXPECT_EQ(names("spel"), (std::vector<std::string>{"Gorvel.sc1", "Gorvel.sc2", "leeg"}));
  EXPECT_EQ(names("gedeeld"), (std::vector<std::string>{"lijst", "nieuw", "tweede", "via"}));
}

TEST_F(Disk, ALoopOfLinksIsNotWritten) {
  Log log;
  platform::DiskFiles f(log.f);
  ASSERT_EQ(symlink("b", path("a").c_str()), 0);
  ASSERT_EQ(symlink("a", path("b").c_str()), 0);
  EXPECT_FALSE(write(f, path("a"), kNew));
  EXPECT_EQ(log.text(), line("write", path("a"), "Too many levels of symbolic links"));
}

// Makes one step of the update fail as a full or failing disk would.
struct FailingDisk : platform::DiskFiles {
  enum Step { kCreate, kGet, kPut, kShortPut, kReserve, kFlush, kReplace } step;
  FailingDisk(Step s, std::FILE* log) : DiskFiles(log), step(s) {}
  bool wrote_part = false;

  int create(const char* p) override {
    if (step == kCreate) return errno = EACCES, -1;
    return DiskFiles::create(p);
  }
  ssize_t get(int fd, void* buf, size_t n, off_t at) override {
    if (step == kGet) return errno = EIO, -1;
    return DiskFiles::get(fd, buf, n, at);
  }
  ssize_t put(int fd, const void* data, size_t n, off_t at) override {
    if (step == kPut) return errno = EIO, -1;
    if (step == kShortPut) {
      if (wrote_part) return errno = ENOSPC, -1;
      wrote_part = true;
      return DiskFiles::put(fd, data, n / 2, at);
    }
    return DiskFiles::put(fd, data, n, at);
  }
  int reserve(int fd, off_t len) override {
    if (step == kReserve) return errno = ENOSPC, -1;
    return DiskFiles::reserve(fd, len);
  }
  int flush(int fd) override {
    if (step == kFlush) return errno = EIO, -1;
    return DiskFiles::flush(fd);
  }
  int replace(const char* from, const char* to) override {
    if (step == kReplace) return errno = EXDEV, -1;
    return DiskFiles::replace(from, to);
  }
};

TEST_F(Disk, AFailureAtAnyStepLeavesTheOldFileByteForByteAndSaysWhy) {
  struct {
    const char* what;
    FailingDisk::Step step;
    bool linked;  // a second name: the list is rewritten in place
    const char* verb;
    const char* why;
  } cases[] = {
      {"the folder takes no new file", FailingDisk::kCreate, false, "write", "Permission denied"},
      {"the list cannot be read", FailingDisk::kGet, false, "read", "Input/output error"},
      {"a write fails", FailingDisk::kPut, false, "write", "Input/output error"},
      {"the disk fills up halfway", FailingDisk::kShortPut, false, "write",
       "No space left on device"},
      {"the flush to disk fails", FailingDisk::kFlush, false, "write", "Input/output error"},
      {"the rename fails", FailingDisk::kReplace, false, "write", "Invalid cross-device link"},
      {"in place, the list cannot be read", FailingDisk::kGet, true, "read", "Input/output error"},
      {"in place, no room on the disk", FailingDisk::kReserve, true, "write",
       "No space left on device"},
  };
  for (const auto& c : cases) {
    fs::remove_all(path("lijsten"));
    put("lijsten/Gorvel.sc1", kOld, 0640);
    if (c.linked) {
      ASSERT_EQ(link(path("lijsten/Gorvel.sc1").c_str(), path("lijsten/ook").c_str()), 0);
    }
    Log log;
    FailingDisk f(c.step, log.f);
    EXPECT_FALSE(write(f, path("lijsten/Gorvel.sc1"), kNew)) << c.what;
    EXPECT_EQ(get("lijsten/Gorvel.sc1"), kOld) << c.what;
    EXPECT_EQ(mode("lijsten/Gorvel.sc1"), 0640u) << c.what;
    EXPECT_EQ(names("lijsten"), listed(c.linked)) << c.what;
    EXPECT_EQ(log.text(), line(c.verb, path("lijsten/Gorvel.sc1"), c.why)) << c.what;
    EXPECT_STREQ(f.reason(), c.why) << c.what;
  }
}

TEST_F(Disk, AFolderThatCannotBeMadeIsAFailure) {
  Log log;
  platform::DiskFiles f(log.f);
  put("plat", kOld);
  EXPECT_FALSE(write(f, path("plat/gorvel/Gorvel.sc1"), kNew));
  EXPECT_EQ(get("plat"), kOld);
  EXPECT_EQ(log.text(), line("write", path("plat/gorvel/Gorvel.sc1"), "Not a directory"));
}

TEST_F(Disk, WhatTheUserMayNotChangeIsLeftAlone) {
  // A read-only file, a file the user may not read (its list would be lost), and a folder
  // where the file should be.
  put("open/Gorvel.sc1", kOld, 0444);
  put("open/Gorvel.sc2", kOld, 0222);
  chmod(path("open").c_str(), 0777);
  for (const char* rel : {"open/Gorvel.sc1", "open/Gorvel.sc2"}) {
    std::string p = path(rel);
    EXPECT_TRUE(as_user([&] {
      Log log;
      platform::DiskFiles f(log.f);
      return !write(f, p, kNew) && log.text() == line("write", p, "Permission denied");
    })) << rel;
    EXPECT_EQ(get(rel), kOld) << rel;
  }
  EXPECT_EQ(names("open"), (std::vector<std::string>{"Gorvel.sc1", "Gorvel.sc2"}));
  mkdir(path("map").c_str(), 0755);
  Log log;
  platform::DiskFiles f(log.f);
  EXPECT_FALSE(write(f, path("map"), kNew));
  EXPECT_TRUE(fs::is_directory(path("map")));
  EXPECT_EQ(log.text(), line("write", path("map"), "not a regular file"));
}

TEST_F(Disk, AListThatCannotBeReplacedIsRewrittenInPlace) {
  // A writable list beside a program in a folder its players may not write (as on a shared
  // install), and a list with a second name (a hard link), which must stay one file.
  put("spel/Gorvel.sc1", kNew, 0666);
  chmod(path("spel").c_str(), 0555);
  put("lijsten/Gorvel.sc1", kNew);
  mkdir(path("elders").c_str(), 0755);
  ASSERT_EQ(link(path("lijsten/Gorvel.sc1").c_str(), path("elders/gedeeld").c_str()), 0);
  struct {
    const char* list;
    const char* other_name;  // the same file under its other name, or none
    bool as_player;
  } cases[] = {{"spel/Gorvel.sc1", nullptr, true}, {"lijsten/Gorvel.sc1", "elders/gedeeld", false}};
  for (const auto& c : cases) {
    const std::string p = path(c.list);
    const ino_t before = inode(p);
    // Shorter, then longer again: the file is cut to its new length.
    for (const Bytes* content : {&kOld, &kNew}) {
      auto write_it = [&] {
        platform::DiskFiles f;
        return write(f, p, *content);
      };
      ASSERT_TRUE(c.as_player ? as_user(write_it) : write_it()) << c.list;
      EXPECT_EQ(get(c.list), *content) << c.list;
      if (c.other_name) {
        EXPECT_EQ(get(c.other_name), *content) << c.list;
      }
      EXPECT_EQ(inode(p), before) << c.list << ": the same file";
    }
    const std::string folder = fs::path(c.list).parent_path();
    EXPECT_EQ(names(folder), std::vector<std::string>{"Gorvel.sc1"}) << c.list;
  }
}

TEST_F(Disk, TemporaryFilesThatAKilledWriteLeftAreRemovedByTheNext) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  pid_t running = fork();
  if (running == 0) {
    pause();
    _exit(0);
  }
  const std::string g = std::to_string(gone), r = std::to_string(running);
  put("lijsten/Gorvel.sc1", kOld);
  for (const std::string& n : {".Gorvel.sc1." + g + ".0", ".Gorvel.sc1." + g + ".17"})
    put("lijsten/" + n, kNew);
  std::vector<std::string> kept = {
      ".Gorvel.sc1." + r + ".0",    // its process still runs
      ".Gorvel.sc2." + g + ".0",    // another list's
      "Gorvel.sc1." + g + ".0",     // not hidden: not ours
      ".Gorvel.sc1." + g,           // no attempt number
      ".Gorvel.sc1." + g + ".0.x",  // more after it
      ".Gorvel.sc1.x.0",            // no process number
  };
  for (const std::string& n : kept) put("lijsten/" + n, kNew);
  mkdir(path("lijsten/.Gorvel.sc1." + g + ".1").c_str(), 0755);  // not a file
  kept.push_back(".Gorvel.sc1." + g + ".1");

  platform::DiskFiles f;
  ASSERT_TRUE(write(f, path("lijsten/Gorvel.sc1"), kNew));
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  kept.push_back("Gorvel.sc1");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names("lijsten"), kept);
}

TEST_F(Disk, AnUpdateHoldsOffEveryOtherWriterAndReaderUntilItEnds) {
  for (bool exists : {true, false}) {
    const std::string p = path(exists ? "a/Gorvel.sc1" : "b/Gorvel.sc1");
    if (exists) put("a/Gorvel.sc1", kOld);
    platform::DiskFiles first;
    Log log;
    platform::DiskFiles second(log.f);  // another game, as far as the lock can tell
    second.lock_wait_ms = 50;
    bool second_wrote = true;
    int second_read = 0;
    Put put(kNew);
    put.during = [&] {
      second_wrote = write(second, p, kOld);
      uint8_t buf[kCap];
      second_read = second.read(p.c_str(), buf, kCap);
    };
    ASSERT_TRUE(update(first, p, put)) << exists;
    EXPECT_FALSE(second_wrote) << exists;
    // With no list yet there is nothing to read half-written.
    EXPECT_EQ(second_read, exists ? Files::kUnreadable : Files::kNoFile) << exists;
    std::string told = line("write", p, "locked by another program");
    if (exists) told += line("read", p, "locked by another program");
    EXPECT_EQ(log.text(), told) << exists;
    EXPECT_EQ(get(p.substr(root_.size() + 1)), kNew) << exists;
    // Once it has ended, the next one goes ahead and finds what it wrote.
    Put next(kOld);
    ASSERT_TRUE(update(second, p, next)) << exists;
    EXPECT_EQ(next.found, kNew) << exists;
  }
}

// A write killed at a random moment, again and again: the list is always the old one or the
// new one, whole. GORVEL_KILL_ROUNDS sets how many kills (300 by default).
TEST_F(Disk, AKilledWriteLeavesTheOldListOrTheNewOneWhole) {
  const char* env = std::getenv("GORVEL_KILL_ROUNDS");
  const int rounds = env ? std::atoi(env) : 300;
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 rng(seed);
  // Replaced by rename, and rewritten in place (a list with a second name); in place, the
  // two lists are as long as each other, as a full list stays.
  struct {
    const char* what;
    bool linked;
    const Bytes& a;
    const Bytes& b;
  } cases[] = {{"by rename", false, kOld, kNew}, {"in place", true, kNew, pattern(1200, 3)}};
  for (const auto& c : cases) {
    fs::remove_all(path("lijsten"));
    put("lijsten/Gorvel.sc1", c.a);
    if (c.linked) {
      ASSERT_EQ(link(path("lijsten/Gorvel.sc1").c_str(), path("lijsten/ook").c_str()), 0);
    }
    const std::string p = path("lijsten/Gorvel.sc1");
    int mid_write = 0;
    for (int round = 0; round < rounds; ++round) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      pid_t pid = fork();
      if (pid == 0) {
        // Writes the two lists by turns, saying before each write that it begins.
        platform::DiskFiles f(nullptr);
        for (int k = 0;; ++k) {
          char ch = 1;
          if (::write(ready[1], &ch, 1) != 1) _exit(2);
          write(f, p, k % 2 ? c.a : c.b);
        }
      }
      close(ready[1]);
      char ch;
      ASSERT_EQ(read(ready[0], &ch, 1), 1);
      usleep(std::uniform_int_distribution<useconds_t>(0, 1500)(rng));
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(ready[0]);
      Bytes now = get("lijsten/Gorvel.sc1");
      ASSERT_TRUE(now == c.a || now == c.b)
          << c.what << ", round " << round << " (seed " << seed << "): " << now.size() << " bytes";
      if (c.linked) {
        ASSERT_EQ(get("lijsten/ook"), now) << c.what << ", round " << round;
      }
      if (names("lijsten") != listed(c.linked)) ++mid_write;
    }
    std::printf("%s: %d kills", c.what, rounds);
    if (!c.linked) std::printf(", %d between making the temporary file and the rename", mid_write);
    std::printf("\n");
    // What the last kill left behind goes with the next write.
    platform::DiskFiles f;
    ASSERT_TRUE(write(f, p, c.a));
    EXPECT_EQ(names("lijsten"), listed(c.linked)) << c.what;
  }
}

}  // namespace
