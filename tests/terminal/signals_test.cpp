#include "platform/terminal/signals.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace signals = platform::terminal::signals;

// Signals that come together are each handed out, the ending ones first, and one that comes
// after a look that found none is still seen.
TEST(Signals, EachOfSeveralThatCameTogetherIsTaken) {
  ASSERT_TRUE(signals::install());
  raise(SIGWINCH);
  raise(SIGUSR1);
  raise(SIGINT);
  EXPECT_EQ(signals::take(), SIGUSR1);
  EXPECT_EQ(signals::take(), SIGINT);
  EXPECT_EQ(signals::take(), SIGWINCH);
  EXPECT_EQ(signals::take(), 0);
  raise(SIGWINCH);
  EXPECT_EQ(signals::take(), SIGWINCH);
  EXPECT_EQ(signals::take(), 0);
  signals::drain_wake();
  signals::uninstall();
}

}  // namespace
