#pragma once
// The program's command line.

#include <string>

namespace start {

enum class Machine { kAuto, kTerminal, kWindow };

// What the program does: play, or print something and end at once.
enum class Action { kPlay, kHelp, kVersion, kScores, kReplays };

struct Options {
  Action action = Action::kPlay;
  Machine machine = Machine::kAuto;
  // Recordings: play FILE (or a kept one: its number in --replays, last or best) back (at `speed`
  // times its pace, 0 as fast as it can; `check` on the headless machine), or keep none of the
  // games played.
  std::string replay;
  double speed = 1;
  bool check = false;
  bool record = true;
  // The window's pixels at a whole multiple of the VGA's, not filling the window.
  bool whole_scale = false;
};

// Reads the command line into `out`. False, with one line for the user in `error` (without a
// line end), for an option or argument the program does not know: every argument is checked
// before any is acted on. Of several actions the first given is taken; of --window and
// --terminal the last.
bool parse(int argc, char** argv, Options& out, std::string& error);

}  // namespace start
