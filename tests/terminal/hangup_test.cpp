// A terminal that goes away without a hangup signal (a pseudo-terminal that is not the
// program's controlling terminal, its other end closed) ends the program from any wait, the
// title's animation included.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "terminal/pty_program.hpp"

namespace {

TEST(TerminalGone, TheTitleEndsWithStatusOne) {
  auto p = test::start_program([] {
    // The terminal stops being the controlling one; that alone sends the hangup, to us.
    signal(SIGHUP, SIG_IGN);
    ioctl(STDIN_FILENO, TIOCNOTTY);
    signal(SIGHUP, SIG_DFL);
  });
  // The title, and the ring turning round it for a while.
  ASSERT_TRUE(p->read_until("P R E S E N T S", 3000));
  p->read_for(300);
  p->hang_up();
  const auto status = p->wait_exit(2000);
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "died of signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
}

}  // namespace
