// A terminal smaller than 80 x 25 at the start is asked once to grow, and asked back to its
// old size at the end when it did grow; one that is large enough is asked nothing.

#include <gtest/gtest.h>

#include <regex>

#include "terminal/pty.hpp"

namespace {

// xterm's request to resize the window, to any size.
bool asks_size(const std::string& sent) {
  return std::regex_search(sent, std::regex("\x1b\\[8;[0-9]+;[0-9]+t"));
}

constexpr char kGrow[] = "\x1b[8;25;80t";
constexpr char kEsc[] = "\x1b";

TEST(TerminalSize, ASmallTerminalIsAskedToGrowAndBackAtTheEnd) {
  test::Pty pty(80, 24);
  ASSERT_TRUE(pty.started());
  EXPECT_NE(pty.read_for(3000, kGrow).find(kGrow), std::string::npos);
  EXPECT_NE(pty.read_for(1000, "te klein").find("te klein"), std::string::npos);
  // The emulator grows its window: the title comes in place of the notice.
  pty.forget();
  pty.resize(80, 25);
  EXPECT_NE(pty.read_for(3000, "P R E S E N T S").find("P R E S E N T S"), std::string::npos);
  pty.type(kEsc);
  EXPECT_EQ(pty.wait_exit(3000), 1);
  EXPECT_NE(pty.read_for(100).find("\x1b[8;24;80t"), std::string::npos);
}

TEST(TerminalSize, ATerminalThatStaysSmallIsNotAskedBack) {
  test::Pty pty(100, 20);
  ASSERT_TRUE(pty.started());
  EXPECT_NE(pty.read_for(3000, "\x1b[8;25;100t").find("\x1b[8;25;100t"), std::string::npos);
  pty.forget();
  pty.type(kEsc);
  EXPECT_EQ(pty.wait_exit(3000), 1);
  EXPECT_FALSE(asks_size(pty.read_for(100)));
}

TEST(TerminalSize, ALargeEnoughTerminalIsAskedNothing) {
  test::Pty pty(80, 25);
  ASSERT_TRUE(pty.started());
  EXPECT_FALSE(asks_size(pty.read_for(3000, "P R E S E N T S")));
  pty.type(kEsc);
  EXPECT_EQ(pty.wait_exit(3000), 1);
  EXPECT_FALSE(asks_size(pty.read_for(100)));
}

}  // namespace
