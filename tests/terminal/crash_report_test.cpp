// What goes to standard error while the game holds the terminal is held back and written out
// once the terminal is given back: a sanitizer's report on the way to a crash as well.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/terminal/signals.hpp"
#include "terminal/pty_program.hpp"

namespace {

namespace signals = platform::terminal::signals;

#if defined(__SANITIZE_ADDRESS__)
constexpr char kGiveBack[] = "<terminal given back>";

// The child's side of the program: the signals taken over, the terminal raw, standard error
// held back, as while the game runs; then `fault`.
void hold_terminal_then(void (*fault)()) {
  termios shell;
  tcgetattr(STDIN_FILENO, &shell);
  signals::install();
  termios raw = shell;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  signals::arm_crash_restore(kGiveBack, sizeof kGiveBack - 1, shell);
  signals::hold_stderr();
  fault();
  _exit(0);
}

TEST(CrashReport, ASanitizersReportReachesTheTerminalOnceItIsGivenBack) {
  struct Case {
    const char* what;
    void (*fault)();
    const char* report;
  };
  const Case cases[] = {
      {"undefined behaviour",
       [] {
         volatile int big = INT_MAX;
         std::printf("%d\n", big + 1);
       },
       "runtime error: signed integer overflow"},
      {"a heap buffer overflow",
       [] {
         char* p = new char[4];
         volatile int at = 4;
         p[at] = 1;
         delete[] p;
       },
       "ERROR: AddressSanitizer: heap-buffer-overflow"},
  };
  for (const Case& c : cases) {
    test::PtyProcess p([&c] { hold_terminal_then(c.fault); });
    std::optional<int> status = p.wait_exit(30000);
    ASSERT_TRUE(status) << c.what << ": still running";
    EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.what << ": went on";
    const std::string& out = p.output();
    size_t given_back = out.find(kGiveBack);
    ASSERT_NE(given_back, std::string::npos) << c.what << ": the terminal was not given back";
    EXPECT_NE(out.find(c.report, given_back), std::string::npos)
        << c.what << ": no report after the terminal was given back:\n"
        << out;
    EXPECT_EQ(p.modes(), p.modes_at_start()) << c.what << ": the terminal's modes";
  }
}
#endif

// Standard error may be a pipe whose reader has gone (`gorvel 2>&1 >/dev/tty | true`): what
// was held back is lost then, and the program ends as it would have, not by SIGPIPE.
TEST(CrashReport, HeldBackErrorsForAPipeWithNoReaderAreDropped) {
  test::PtyProcess p([] {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) _exit(127);
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDERR_FILENO);
    signals::install();
    signals::hold_stderr();
    std::fputs("a library's warning\n", stderr);
    std::fflush(stderr);
    signals::uninstall();
    signals::replay_stderr();
    _exit(0);
  });
  std::optional<int> status = p.wait_exit(5000);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

}  // namespace
