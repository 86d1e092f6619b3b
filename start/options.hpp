#pragma once
// The program's command line.

#include <string>

namespace start {

enum class Machine { kAuto, kTerminal, kWindow };

struct Options {
  Machine machine = Machine::kAuto;
};

// Reads the command line into `out`. False, with one line for the user in `error`, for an
// option or argument the program does not know.
bool parse(int argc, char** argv, Options& out, std::string& error);

}  // namespace start
