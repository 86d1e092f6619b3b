// A terminal that goes away without a hangup signal (a pseudo-terminal that is not the
// program's controlling terminal, its other end closed) ends the program from any wait, the
// title's animation included.

#include <gtest/gtest.h>

#include "terminal/pty.hpp"

namespace {

TEST(TerminalGone, TheTitleEndsWithStatusOne) {
  test::Pty pty(80, 25, true);
  ASSERT_TRUE(pty.started());
  // The title, and the ring turning round it for a while.
  EXPECT_NE(pty.read_for(3000, "P R E S E N T S").find("P R E S E N T S"), std::string::npos);
  pty.read_for(300);
  pty.close_terminal();
  EXPECT_EQ(pty.wait_exit(2000), 1);
}

}  // namespace
