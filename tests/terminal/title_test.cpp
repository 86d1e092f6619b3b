#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "terminal/pty_program.hpp"

// A playback names itself in the terminal's title where the terminal has one, and the title the
// terminal had comes back when it ends.

namespace {

struct Case {
  const char* term;
  const char* set;       // what sets the title, empty where the terminal has none
  const char* put_back;  // what brings the old one back, empty where the terminal cannot
};

TEST(TerminalTitle, APlaybackNamesItselfWhereTheTerminalHasOne) {
  const std::string replay = GORVEL_SOURCE_DIR "/tests/replays/time-out.replay";
  const Case cases[] = {
      {"xterm-256color", "\x1b[22;2t\x1b]2;gorvel \u2014 replay of ", "\x1b[23;2t"},
      {"tmux-256color", "\x1b]0;gorvel \u2014 replay of ", ""},
      {"vt100", "", ""},
  };
  for (const Case& c : cases) {
    test::PtyProcess p([&] {
      setenv("TERM", c.term, 1);
      setenv("LANG", "C.UTF-8", 1);
      execl(GORVEL_BINARY, GORVEL_BINARY, "--replay", replay.c_str(), "--speed", "max",
            static_cast<char*>(nullptr));
    });
    // The last screen stays until a key.
    p.read_for(1500);
    p.send("x");
    ASSERT_TRUE(p.wait_exit(10000)) << c.term;
    const std::string& out = p.output();
    if (*c.set) {
      const size_t at = out.find(c.set);
      ASSERT_NE(at, std::string::npos) << c.term;
      EXPECT_NE(out.find(", as fast as it can", at), std::string::npos) << c.term;
    } else {
      EXPECT_EQ(out.find("\x1b]"), std::string::npos) << c.term;
    }
    if (*c.put_back) {
      const size_t back = out.rfind(c.put_back);
      ASSERT_NE(back, std::string::npos) << c.term;
      EXPECT_GT(back, out.find(c.set)) << c.term;
    }
  }
}

}  // namespace
