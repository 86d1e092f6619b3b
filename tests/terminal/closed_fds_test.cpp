// The program started with standard input, output or error closed (`gorvel 2>&-`): it opens
// them itself on /dev/null, so the files it opens never take their numbers.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "terminal/pty_program.hpp"

namespace {

TEST(ClosedStandardDescriptor, WithoutInputOrOutputTheProgramSaysSoAndEnds) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    auto p = test::start_program([fd] { close(fd); });
    std::optional<int> status = p->wait_exit(5000);
    ASSERT_TRUE(status) << "descriptor " << fd << " closed: still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "descriptor " << fd;
    // One line on standard error, the terminal untouched.
    const std::string& out = p->output();
    EXPECT_EQ(out.rfind("gorvel: ", 0), 0u) << "descriptor " << fd << ": " << out;
    EXPECT_EQ(out.find("\r\n"), out.size() - 2) << "descriptor " << fd << ": " << out;
    EXPECT_EQ(p->modes(), p->modes_at_start()) << "descriptor " << fd;
  }
}

// The signals' pipe once took the number of a closed standard error, and the held-back standard
// error then took its place: after the first signal the program spun without rest.
TEST(ClosedStandardDescriptor, WithoutStandardErrorTheGamePlaysOnAndRests) {
  auto p = test::start_program([] { close(STDERR_FILENO); });
  ASSERT_TRUE(test::reach_first_screen(*p));
  p->send(" ");  // past the title
  p->read_for(500);
  p->send("\r");  // the round starts
  p->read_for(500);
  p->resize(30, 100);
  p->read_for(300);
  long before = p->cpu_ticks();
  p->read_for(1000);
  long used = p->cpu_ticks() - before;
  EXPECT_LE(used, 10) << "clock ticks of processor time in a second of waiting for a key";

  size_t shown = p->output().size();
  p->send("\x1b[C");  // a step to the right is drawn
  p->read_for(300);
  EXPECT_GT(p->output().size(), shown) << "no answer to a key";
  p->send("\x1b");
  std::optional<int> status = p->wait_exit(5000);
  ASSERT_TRUE(status) << "Esc did not end the game";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_TRUE(p->screen_given_back());
}

}  // namespace
