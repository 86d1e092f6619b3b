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

void before_handler(int, siginfo_t*, void*) {}

struct sigaction now_of(int sig) {
  struct sigaction sa = {};
  sigaction(sig, nullptr, &sa);
  return sa;
}

// A signal ignored from the start stays ignored, and one the program had a handler of its own
// for gets that handler back, with its flags and mask, once the terminal is given back.
TEST(Signals, WhatEachSignalDidBeforeComesBackWhole) {
  struct sigaction ignore = {}, own = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, nullptr);
  own.sa_sigaction = before_handler;
  own.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&own.sa_mask);
  sigaddset(&own.sa_mask, SIGALRM);
  sigaddset(&own.sa_mask, SIGRTMIN + 3);
  sigaction(SIGUSR2, &own, nullptr);

  ASSERT_TRUE(signals::install());
  EXPECT_EQ(now_of(SIGHUP).sa_handler, SIG_IGN);
  EXPECT_NE(now_of(SIGUSR2).sa_sigaction, before_handler);
  EXPECT_NE(now_of(SIGTERM).sa_handler, SIG_DFL);
  raise(SIGHUP);
  EXPECT_EQ(signals::take(), 0);
  signals::uninstall();

  EXPECT_EQ(now_of(SIGHUP).sa_handler, SIG_IGN);
  EXPECT_EQ(now_of(SIGTERM).sa_handler, SIG_DFL);
  const struct sigaction back = now_of(SIGUSR2);
  EXPECT_EQ(back.sa_sigaction, before_handler);
  EXPECT_EQ(back.sa_flags & (SA_SIGINFO | SA_RESTART), SA_SIGINFO | SA_RESTART);
  for (int sig = 1; sig < 65; ++sig)
    EXPECT_EQ(sigismember(&back.sa_mask, sig), sig == SIGALRM || sig == SIGRTMIN + 3 ? 1 : 0)
        << "signal " << sig;

  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGHUP, &dfl, nullptr);
  sigaction(SIGUSR2, &dfl, nullptr);
}

}  // namespace
