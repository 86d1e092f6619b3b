#pragma once
// The signals that would end the program while the window is open: all but the crashes, which
// the recording's handlers take (a signal ignored from the start stays ignored, but for SIGINT,
// SIGTERM, SIGHUP and SIGQUIT).
// The handler only notes the signal and writes a byte to a pipe; a thread of its own, blocked
// on that pipe, turns the byte into an SDL event, so a wait for events wakes at once and the
// main loop ends the program.

#include <cstdint>

namespace platform::window::signals {

// Installs the handlers; `wake_event` is the SDL event type pushed when a signal comes. False
// when the pipe or the thread cannot be made, in which case nothing is installed.
bool install(uint32_t wake_event);
// Puts the earlier handlers back and ends the thread. Safe to call when not installed.
void uninstall();

// Takes the signal that came first, once: 0 when none came.
int take();
// Readable from a signal's coming until take(): a wait that watches it wakes for the signal
// without the SDL event. -1 when not installed.
int wake_fd();

}  // namespace platform::window::signals
