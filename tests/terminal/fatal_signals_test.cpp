// Every signal that would end the program gives the terminal back first (the shell's screen,
// the cursor, the modes) and then ends it as that signal would have: the shell sees it die of
// that same signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "terminal/pty_program.hpp"

namespace {

struct Fatal {
  std::string name;
  int sig;
};

std::vector<Fatal> fatal_signals() {
  std::vector<Fatal> v = {
      // Noted, and acted on by the game's own flow.
      {"HUP", SIGHUP},
      {"QUIT", SIGQUIT},
      {"USR1", SIGUSR1},
      {"USR2", SIGUSR2},
      {"PIPE", SIGPIPE},
      {"ALRM", SIGALRM},
      {"TERM", SIGTERM},
      {"STKFLT", SIGSTKFLT},
      {"XCPU", SIGXCPU},
      {"XFSZ", SIGXFSZ},
      {"VTALRM", SIGVTALRM},
      {"PROF", SIGPROF},
      {"IO", SIGIO},
      {"PWR", SIGPWR},
      // The crashes' signals, given back at once by their handler.
      {"ILL", SIGILL},
      {"TRAP", SIGTRAP},
      {"ABRT", SIGABRT},
      {"BUS", SIGBUS},
      {"FPE", SIGFPE},
      {"SEGV", SIGSEGV},
      {"SYS", SIGSYS},
  };
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    v.push_back({"RTMIN+" + std::to_string(sig - SIGRTMIN), sig});
  return v;
}

TEST(FatalSignals, EachGivesTheTerminalBackAndEndsTheProgramAsItWould) {
  std::vector<Fatal> cases = fatal_signals();
  // A dozen programs at a time: quicker than one by one, lighter than all at once.
  for (size_t first = 0; first < cases.size(); first += 12) {
    size_t end = std::min(cases.size(), first + 12);
    std::vector<std::unique_ptr<test::PtyProcess>> ps;
    std::vector<test::PtyProcess*> all;
    for (size_t k = first; k < end; ++k) {
      ps.push_back(test::start_program());
      all.push_back(ps.back().get());
    }
    for (size_t k = first; k < end; ++k)
      ASSERT_TRUE(test::reach_first_screen(*ps[k - first])) << cases[k].name << ": no screen";
    test::PtyProcess::read_all(all, 200);
    for (size_t k = first; k < end; ++k) kill(ps[k - first]->pid(), cases[k].sig);
    for (size_t k = first; k < end; ++k) {
      const Fatal& c = cases[k];
      test::PtyProcess& p = *ps[k - first];
      std::optional<int> status = p.wait_exit(10000);
      ASSERT_TRUE(status) << c.name << ": still running";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig)
          << c.name << ": wait status " << *status;
      EXPECT_TRUE(p.screen_given_back())
          << c.name << ": modes " << p.modes() << ", were " << p.modes_at_start();
    }
  }
}

// A signal ignored when the program starts (the parent chose so) would not have ended it.
TEST(FatalSignals, OneIgnoredFromTheStartStaysIgnored) {
  auto p = test::start_program([] { signal(SIGUSR1, SIG_IGN); });
  ASSERT_TRUE(test::reach_first_screen(*p));
  kill(p->pid(), SIGUSR1);
  EXPECT_FALSE(p->wait_exit(500)) << "ended by an ignored signal";
  p->send("\x1b");
  std::optional<int> status = p->wait_exit(5000);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  EXPECT_TRUE(p->screen_given_back());
}

// A terminal that goes away (its window closed) is never written to as a pipe would be: the
// writes fail, and the hang-up ends the program at once, whatever it shows.
TEST(FatalSignals, ATerminalThatGoesAwayEndsTheProgram) {
  struct Case {
    const char* what;
    const char* keys;  // to the screen the terminal goes away on
    bool hup_ignored;
  };
  const Case cases[] = {
      {"on the moving title", "", false},
      {"in a round", " \r", false},
      {"on the moving title, SIGHUP ignored", "", true},
      {"in a round, SIGHUP ignored", " \r", true},
  };
  for (const Case& c : cases) {
    auto p = test::start_program([&c] {
      if (c.hup_ignored) signal(SIGHUP, SIG_IGN);
    });
    ASSERT_TRUE(test::reach_first_screen(*p)) << c.what;
    for (const char* k = c.keys; *k; ++k) {
      p->send(std::string(1, *k));
      p->read_for(400);
    }
    p->hang_up();
    std::optional<int> status = p->wait_exit(5000);
    ASSERT_TRUE(status) << c.what << ": still running";
    if (c.hup_ignored)
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.what << ": " << *status;
    else
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << c.what << ": " << *status;
  }
}

}  // namespace
