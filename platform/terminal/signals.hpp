#pragma once
// Signals while the game holds the terminal. Every signal that would end the program is caught.
// The handlers only note the signal and wake the main loop through a pipe; the main loop acts on
// it, and a signal that ends the game then ends the program as it would have, once the terminal
// is given back. A crash signal (one of a fault: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS) instead puts the terminal back at once, with async-signal-safe calls only,
// and lets the crash take its course.

#include <termios.h>

namespace platform::terminal::signals {

// Installs the handlers (before ncurses starts, so it leaves them alone) and makes the pipe.
// A signal that was ignored when the program started stays ignored. False when the pipe cannot
// be made. Once, and again only after `uninstall`.
bool install();
// Puts back what the signals did before.
void uninstall();

// The end of the pipe that becomes readable when a signal came; `drain_wake` empties it.
int wake_fd();
void drain_wake();

// Takes a noted signal: the first of those that came, most urgent first; 0 when none came.
// Ending signals (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, the real-time signals, ...: all but SIGINT
// whose default action ends the process) come first, lowest number first; then SIGINT, SIGTSTP,
// SIGCONT, SIGWINCH.
int take();

// What a crash handler writes to the terminal to give it back (`bytes`, kept by the caller
// for as long as it is armed) and the terminal modes to restore. `armed` false: the terminal
// is not ours at the moment, so a crash leaves it alone. An exit while armed gives it back too.
void arm_crash_restore(const char* bytes, int n, const termios& shell);
void disarm_crash_restore();

// Standard error goes to a file while the terminal is in use, and is written out afterwards.
void hold_stderr();
void replay_stderr();  // async-signal-safe

// Stops the process as Ctrl-Z would (the caller has given the terminal back); returns once
// it is continued, or at once when it was continued since `forget_continue`.
void forget_continue();
void stop_self();

}  // namespace platform::terminal::signals
