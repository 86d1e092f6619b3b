#pragma once
// The program's command line.

#include <string>

namespace start {

enum class Machine { kAuto, kTerminal, kWindow };

struct Options {
  Machine machine = Machine::kAuto;
  // Recordings: play FILE back (at `speed` times its pace, 0 as fast as it can; `check` on the
  // headless machine), or keep none of the games played.
  std::string replay;
  double speed = 1;
  bool check = false;
  bool record = true;
};

// Reads the command line into `out`. False, with one line for the user in `error`, for an
// option or argument the program does not know.
bool parse(int argc, char** argv, Options& out, std::string& error);

}  // namespace start
