// The score step on a real disk: a list that is there but cannot be read is left as it was,
// and standard error says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "lists.hpp"
#include "platform/files.hpp"
#include "player.hpp"

namespace {

using test::Bytes;
using test::list_file;

// A disk whose reads fail, as a failing device's do.
struct FailingReads : platform::DiskFiles {
  using DiskFiles::DiskFiles;
  ssize_t get(int, void*, size_t, off_t) override { return errno = EIO, -1; }
};

std::string told(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

TEST(OnDisk, AListThatCannotBeReadIsNotReplacedAndTheReasonIsTold) {
  const Bytes full = list_file(test::full_list(100));  // 100 down to 61: 80 would enter
  struct {
    const char* what;
    bool directory;  // a folder stands in the list's place
    const char* why;
  } cases[] = {{"a device error", false, "Input/output error"},
               {"a folder in its place", true, "Is a directory"}};
  for (const auto& c : cases) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string list = dir.path + "/Gorvel.sc1";
    if (c.directory)
      ASSERT_EQ(mkdir(list.c_str(), 0755), 0);
    else
      test::put_bytes(list, full);
    std::FILE* log = std::tmpfile();
    FailingReads failing(log);
    platform::DiskFiles disk(log);
    auto p = test::player(c.directory ? disk : failing);
    p->m.key(1000, 'x');
    p->m.key(2000, 'n');
    p->g.scorelijst(80, 1, list.c_str());
    EXPECT_EQ(p->text(1), "Kan lijst niet wegschrijven" + std::string(53, ' ')) << c.what;
    EXPECT_EQ(p->m.clock_ms(), 1000) << c.what << ": no name asked, one key";
    EXPECT_EQ(told(log), "gorvel: could not read " + list + ": " + c.why + "\n") << c.what;
    if (!c.directory) {
      EXPECT_EQ(test::file_bytes(list), full) << c.what;
    }
    std::fclose(log);
  }
}

}  // namespace
