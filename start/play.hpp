#pragma once

#include "start/options.hpp"
#include "start/scores.hpp"

namespace start {

// Runs the game on the machine the options and the surroundings choose, and returns the
// process's exit status. Where no machine can be used it says why in one line and returns 2.
// `path` is the running program's own path; the score lists are kept in `lists`.
int play(const Options& options, const char* path, const ScoreLists& lists);

}  // namespace start
