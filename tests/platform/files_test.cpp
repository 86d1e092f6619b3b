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

bool write(platform::Files& f, const std::string& p, const Bytes& b) {
  return f.write(p.c_str(), b.data(), static_cast<int>(b.size()));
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

TEST_F(Disk, ReadGivesTheFilesFirstBytesOrNoFile) {
  platform::DiskFiles f;
  put("lijst", kNew);
  put("leeg", {});
  mkdir(path("map").c_str(), 0755);
  mkfifo(path("pijp").c_str(), 0644);
  uint8_t buf[2000];
  struct {
    const char* name;
    int cap;
    int got;
  } cases[] = {{"lijst", 2000, 1200}, {"lijst", 1000, 1000}, {"leeg", 2000, 0},
               {"nergens", 2000, -1}, {"map", 2000, -1},     {"pijp", 2000, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(f.read(path(c.name).c_str(), buf, c.cap), c.got) << c.name;
    if (c.got > 0) {
      EXPECT_EQ(Bytes(buf, buf + c.got), Bytes(kNew.begin(), kNew.begin() + c.got));
    }
  }
}

TEST_F(Disk, WriteReplacesTheFileWholeKeepingItsPermissions) {
  platform::DiskFiles f;
  put("lijsten/Gorvel.sc1", kOld, 0640);
  ASSERT_TRUE(write(f, path("lijsten/Gorvel.sc1"), kNew));
  EXPECT_EQ(get("lijsten/Gorvel.sc1"), kNew);
  EXPECT_EQ(mode("lijsten/Gorvel.sc1"), 0640u);
  EXPECT_EQ(names("lijsten"), std::vector<std::string>{"Gorvel.sc1"});
  // A new file gets the usual permissions.
  ASSERT_TRUE(write(f, path("lijsten/Gorvel.sc2"), kOld));
  EXPECT_EQ(mode("lijsten/Gorvel.sc2"), 0644u);
  EXPECT_EQ(get("lijsten/Gorvel.sc2"), kOld);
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
  platform::DiskFiles f;
  ASSERT_EQ(symlink("b", path("a").c_str()), 0);
  ASSERT_EQ(symlink("a", path("b").c_str()), 0);
  EXPECT_FALSE(write(f, path("a"), kNew));
}

// Makes one step of the write fail as a full or failing disk would.
struct FailingDisk : platform::DiskFiles {
  enum Step { kCreate, kPut, kShortPut, kFlush, kReplace } step;
  explicit FailingDisk(Step s) : step(s) {}
  bool wrote_part = false;

  int create(const char* p) override {
    if (step == kCreate) return errno = EACCES, -1;
    return DiskFiles::create(p);
  }
  ssize_t put(int fd, const void* data, size_t n) override {
    if (step == kPut) return errno = EIO, -1;
    if (step == kShortPut) {
      if (wrote_part) return errno = ENOSPC, -1;
      wrote_part = true;
      return DiskFiles::put(fd, data, n / 2);
    }
    return DiskFiles::put(fd, data, n);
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

TEST_F(Disk, AFailureAtAnyStepLeavesTheOldFileByteForByte) {
  struct {
    const char* what;
    FailingDisk::Step step;
  } cases[] = {{"the folder takes no new file", FailingDisk::kCreate},
               {"a write fails", FailingDisk::kPut},
               {"the disk fills up halfway", FailingDisk::kShortPut},
               {"the flush to disk fails", FailingDisk::kFlush},
               {"the rename fails", FailingDisk::kReplace}};
  for (const auto& c : cases) {
    put("lijsten/Gorvel.sc1", kOld, 0640);
    FailingDisk f(c.step);
    EXPECT_FALSE(write(f, path("lijsten/Gorvel.sc1"), kNew)) << c.what;
    EXPECT_EQ(get("lijsten/Gorvel.sc1"), kOld) << c.what;
    EXPECT_EQ(mode("lijsten/Gorvel.sc1"), 0640u) << c.what;
    EXPECT_EQ(names("lijsten"), std::vector<std::string>{"Gorvel.sc1"}) << c.what;
  }
}

TEST_F(Disk, AFolderThatCannotBeMadeIsAFailure) {
  platform::DiskFiles f;
  put("plat", kOld);
  EXPECT_FALSE(write(f, path("plat/gorvel/Gorvel.sc1"), kNew));
  EXPECT_EQ(get("plat"), kOld);
}

TEST_F(Disk, WhatTheUserMayNotChangeIsLeftAlone) {
  // A read-only folder, a read-only file, a file the user may not read (its list would be
  // lost), and a folder where the file should be.
  put("alleen-lezen/Gorvel.sc1", kOld, 0666);
  chmod(path("alleen-lezen").c_str(), 0555);
  put("open/Gorvel.sc1", kOld, 0444);
  put("open/Gorvel.sc2", kOld, 0222);
  chmod(path("open").c_str(), 0777);
  for (const char* rel : {"alleen-lezen/Gorvel.sc1", "open/Gorvel.sc1", "open/Gorvel.sc2"}) {
    std::string p = path(rel);
    EXPECT_FALSE(as_user([&] {
      platform::DiskFiles f;
      return write(f, p, kNew);
    })) << rel;
    EXPECT_EQ(get(rel), kOld) << rel;
  }
  EXPECT_EQ(names("open"), (std::vector<std::string>{"Gorvel.sc1", "Gorvel.sc2"}));
  mkdir(path("map").c_str(), 0755);
  platform::DiskFiles f;
  EXPECT_FALSE(write(f, path("map"), kNew));
  EXPECT_TRUE(fs::is_directory(path("map")));
}

TEST_F(Disk, AKilledWriteLeavesTheOldListOrTheNewOneWhole) {
  const std::string p = path("Gorvel.sc1");
  put("Gorvel.sc1", kOld);
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 rng(seed);
  for (int round = 0; round < 300; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
      // Writes the two lists by turns, saying before each write that it begins.
      platform::DiskFiles f;
      for (int k = 0;; ++k) {
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) _exit(2);
        write(f, p, k % 2 ? kOld : kNew);
      }
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    usleep(std::uniform_int_distribution<useconds_t>(0, 1500)(rng));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(ready[0]);
    Bytes now = get("Gorvel.sc1");
    ASSERT_TRUE(now == kOld || now == kNew)
        << "round " << round << " (seed " << seed << "): " << now.size() << " bytes";
  }
}

TEST_F(Disk, ListsLiveBesideTheProgramWhenOneIsThereElseInTheDataFolder) {
  struct {
    const char* what;
    const char* in_program_dir;  // a list already there, or none
    const char* xdg;             // XDG_DATA_HOME, or unset
    std::string want;
  } cases[] = {
      {"an easy list beside the program", "Gorvel.sc1", "/elders", path("spel")},
      {"a harder list beside the program", "Gorvel.sc2", "/elders", path("spel")},
      {"none: the data folder", nullptr, "/elders", "/elders/gorvel"},
      {"no data folder set: the default under home", nullptr, nullptr,
       path("home/.local/share/gorvel")},
      {"an empty setting is no setting", nullptr, "", path("home/.local/share/gorvel")},
      {"a relative one neither", nullptr, "relatief", path("home/.local/share/gorvel")},
  };
  for (const auto& c : cases) {
    fs::remove_all(path("spel"));
    mkdir(path("spel").c_str(), 0755);
    put("spel/gorvel", {});
    if (c.in_program_dir) put(std::string("spel/") + c.in_program_dir, kOld);
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    char out[4112];
    platform::DiskFiles().score_dir(path("spel").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.want) << c.what;
  }
}

}  // namespace
