#pragma once

namespace platform::terminal {

// Runs the game in the terminal and returns the process's exit status. Without a terminal on
// standard input and output it says so in one line and returns 2.
int run(int argc, char** argv);

}  // namespace platform::terminal
