// The machine's shared lists, opened once at the start and from then on read, locked and
// rewritten only through the descriptors held: two games, each with descriptors of its own as
// two processes have, meet in one list, and nothing ever goes by the list's path again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "lists.hpp"
#include "platform/files.hpp"
#include "player.hpp"
#include "start/scores.hpp"

namespace {

using test::Bytes;
using test::file_bytes;
using test::list_file;
using test::player;
using test::put_bytes;
using test::TempDir;

// The lists as `open_shared_lists` leaves them for a program that held the group.
start::ScoreLists held_lists(const std::string& dir) {
  // There is no O_CREAT, so both files must exist before this is called. Index 0 is the .sc1 list
  // and index 1 the .sc2 list. Each call opens the files afresh, and flock ties a lock to the
  // opening, so two results within one process shut each other out as two processes would. The
  // caller gives the descriptors back with close_lists.
  start::ScoreLists lists;
  lists.where = start::ScoreLists::Where::kShared;
  lists.dir = dir;
  lists.shared[0] = open((dir + "/Gorvel.sc1").c_str(), O_RDWR | O_CLOEXEC);
  lists.shared[1] = open((dir + "/Gorvel.sc2").c_str(), O_RDWR | O_CLOEXEC);
  return lists;
}

void close_lists(const start::ScoreLists& lists) {
  for (int fd : lists.shared) close(fd);
}

// The number stays the same when a file is rewritten in place, and differs when a new file is
// renamed over one that is still held open. If stat fails, the zeroed struct makes the answer 0.
ino_t inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Both games judge their score against the list of two names before either one writes. Bert is
// then placed by a game that read the list before Anna was in it, so plaatsscore has to start from
// the list as it stands by then; writing back the earlier copy would lose Anna.
TEST(SharedLists, TwoGamesMeetInOneListWrittenInPlaceThroughTheirOwnDescriptors) {
  TempDir dir;
  const std::string list = dir.path + "/Gorvel.sc1";
  put_bytes(list, list_file({{"Piet", 500}, {"Kees", 100}}));
  put_bytes(dir.path + "/Gorvel.sc2", {});
  const ino_t before = inode(list);
  const start::ScoreLists mine = held_lists(dir.path), yours = held_lists(dir.path);
  platform::DiskFiles a_files = start::score_files(mine, nullptr);
  platform::DiskFiles b_files = start::score_files(yours, nullptr);
  // The folder may be one the players cannot write, as the machine's is.
  chmod(dir.path.c_str(), 0500);

  auto a = player(a_files);
  auto b = player(b_files);
  a->clear_list();
  b->clear_list();
  ASSERT_EQ(a->g.top(300, 1, "Gorvel.sc1"), 1);
  ASSERT_EQ(b->g.top(200, 1, "Gorvel.sc1"), 1);
  a->m.line(0, "Anna");
  ASSERT_EQ(a->g.plaatsscore(300, 1, "Gorvel.sc1"), 1);
  b->m.line(0, "Bert");
  ASSERT_EQ(b->g.plaatsscore(200, 1, "Gorvel.sc1"), 1);
  // Removing files from a folder needs write permission on that folder, so it is given back before
  // the test ends.
  chmod(dir.path.c_str(), 0700);

  EXPECT_EQ(file_bytes(list),
            list_file({{"Piet", 500}, {"Anna", 300}, {"Bert", 200}, {"Kees", 100}}));
  EXPECT_EQ(inode(list), before) << "rewritten in place, not replaced";
  // The match is exact, so a temporary or lock file left in the folder would show up here as an
  // extra name.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"Gorvel.sc1", "Gorvel.sc2"}));
  close_lists(mine);
  close_lists(yours);
}

TEST(SharedLists, WhatStandsUnderTheListsNameLaterIsNeverReadNorWritten) {
  TempDir dir;
  const std::string list = dir.path + "/Gorvel.sc1";
  put_bytes(list, list_file({{"Piet", 500}}));
  put_bytes(dir.path + "/Gorvel.sc2", {});
  const start::ScoreLists lists = held_lists(dir.path);
  platform::DiskFiles files = start::score_files(lists, nullptr);
  // The list swapped for a link to another file once the program has started.
  const Bytes other = list_file({{"Ander", 900}});
  // Renaming keeps the inode, so the descriptors opened above still lead to the list, now called
  // held, while its old name leads through the link to other. A game that opened the path again
  // would find Ander with 900.
  put_bytes(dir.path + "/other", other);
  rename(list.c_str(), (dir.path + "/held").c_str());
  symlink((dir.path + "/other").c_str(), list.c_str());

  auto p = player(files);
  p->clear_list();
  ASSERT_EQ(p->g.top(300, 1, "Gorvel.sc1"), 1);
  // Both files hold one name, so the count alone does not tell them apart; the 500 on the next
  // line, against 900 in the other file, does.
  EXPECT_EQ(p->g.nnamen, 1);
  EXPECT_EQ(p->g.lijst[0].punten, 500) << "the held list is read";
  p->m.line(0, "Anna");
  ASSERT_EQ(p->g.plaatsscore(300, 1, "Gorvel.sc1"), 1);
  EXPECT_EQ(file_bytes(dir.path + "/held"), list_file({{"Piet", 500}, {"Anna", 300}}));
  EXPECT_EQ(file_bytes(dir.path + "/other"), other);
  close_lists(lists);
}

TEST(SharedLists, AListHeldLockedByAnotherProgramIsWaitedForThenToldAndLeftAlone) {
  TempDir dir;
  const std::string list = dir.path + "/Gorvel.sc1";
  const Bytes start = list_file({{"Piet", 500}});
  put_bytes(list, start);
  put_bytes(dir.path + "/Gorvel.sc2", {});
  const start::ScoreLists lists = held_lists(dir.path);
  platform::DiskFiles files = start::score_files(lists, nullptr);
  // The wait has to run out before top gives up, so a short one keeps the test quick.
  files.lock_wait_ms = 50;
  // Opened separately because a flock lock belongs to the opening: taken on the game's own
  // descriptor, it would not keep the game out. flock grants an exclusive lock on a read-only
  // descriptor too.
  const int other = open(list.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX), 0);

  auto p = player(files);
  p->clear_list();
  EXPECT_EQ(p->g.top(300, 1, "Gorvel.sc1"), -1);
  EXPECT_STREQ(files.reason(), "locked by another program");
  flock(other, LOCK_UN);
  // Let go, the list is the game's again: each read and write takes the lock and gives it up.
  ASSERT_EQ(p->g.top(300, 1, "Gorvel.sc1"), 1);
  p->m.line(0, "Anna");
  ASSERT_EQ(p->g.plaatsscore(300, 1, "Gorvel.sc1"), 1);
  // With LOCK_NB a lock still held by the game makes this fail at once, where a plain LOCK_EX
  // would hang the test. The lock gained here goes when other is closed.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "no lock is kept after the write";
  EXPECT_EQ(file_bytes(list), list_file({{"Piet", 500}, {"Anna", 300}}));
  close(other);
  close_lists(lists);
}

TEST(SharedLists, ScoresSaysTheyAreTheMachinesAndWhyNot) {
  TempDir dir;
  put_bytes(dir.path + "/Gorvel.sc1", list_file({{"Piet", 500}}));
  put_bytes(dir.path + "/Gorvel.sc2", {});
  start::ScoreLists lists = held_lists(dir.path);
  char* text = nullptr;
  size_t size = 0;
  // The stream sets text and size dependably only when it is flushed or closed, so fclose comes
  // before the string is built. The buffer then belongs to the test, which frees it.
  std::FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(start::print_scores(lists, out), 0);
  std::fclose(out);
  EXPECT_EQ(std::string(text, size),
            "The lists shared by everyone on this machine.\n\n"
            "Gemakkelijk: " +
                dir.path +
                "/Gorvel.sc1\n"
                "  1  Piet            500\n\n"
                "Lastiger: " +
                dir.path +
                "/Gorvel.sc2\n"
                "   no scores yet\n");
  std::free(text);
  close_lists(lists);

  start::ScoreLists own;
  own.dir = dir.path + "/eigen";
  own.why_not_shared = "/var/games/gorvel/Gorvel.sc1: a symbolic link";
  out = open_memstream(&text, &size);
  EXPECT_EQ(start::print_scores(own, out), 0);
  std::fclose(out);
  const std::string told = std::string(text, size);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the lists printed after the heading are not compared.
  EXPECT_EQ(told.rfind("Your own lists, in your data folder.\n"
                       "The shared lists are not in use: /var/games/gorvel/Gorvel.sc1: a symbolic "
                       "link\n\n",
                       0),
            0u)
      << told;
  std::free(text);
}

}  // namespace
