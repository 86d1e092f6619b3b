// A terminal smaller than 80 x 25 at the start is asked once to grow, and asked back to its
// old size at the end when it did grow; one that is large enough is asked nothing.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "terminal/pty_program.hpp"

namespace {

constexpr char kEsc[] = "\x1b";

// xterm's request to resize the window, to any size.
bool asks_size(const std::string& sent) {
  return std::regex_search(sent, std::regex("\x1b\\[8;[0-9]+;[0-9]+t"));
}

// The program on a terminal of `cols` x `rows`.
std::unique_ptr<test::PtyProcess> start_at(int cols, int rows) {
  return test::start_program([cols, rows] {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(STDIN_FILENO, TIOCSWINSZ, &ws);
  });
}

int exit_status(test::PtyProcess& p) {
  const auto status = p.wait_exit(3000);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(TerminalSize, ASmallTerminalIsAskedToGrowAndBackAtTheEnd) {
  auto p = start_at(80, 24);
  ASSERT_TRUE(p->read_until("\x1b[8;25;80t", 3000));
  EXPECT_TRUE(p->read_until("te klein", 1000));
  // The emulator grows its window: the title comes in place of the notice.
  p->resize(25, 80);
  EXPECT_TRUE(p->read_until("P R E S E N T S", 3000));
  const size_t before_end = p->output().size();
  p->send(kEsc);
  EXPECT_EQ(exit_status(*p), 1);
  EXPECT_NE(p->output().find("\x1b[8;24;80t", before_end), std::string::npos);
}

TEST(TerminalSize, ATerminalThatStaysSmallIsNotAskedBack) {
  auto p = start_at(100, 20);
  ASSERT_TRUE(p->read_until("\x1b[8;25;100t", 3000));
  p->read_for(200);
  const size_t before_end = p->output().size();
  p->send(kEsc);
  EXPECT_EQ(exit_status(*p), 1);
  EXPECT_FALSE(asks_size(p->output().substr(before_end)));
}

TEST(TerminalSize, ALargeEnoughTerminalIsAskedNothing) {
  auto p = start_at(80, 25);
  ASSERT_TRUE(p->read_until("P R E S E N T S", 3000));
  p->send(kEsc);
  EXPECT_EQ(exit_status(*p), 1);
  EXPECT_FALSE(asks_size(p->output()));
}

}  // namespace
