/*
 * Starts the program in a fixed order: standard descriptors, shared lists, options, the program's
 * own path, then the one action asked for. A failure in the first three steps returns 2; otherwise
 * the chosen action's result is the exit status.
 */
#include <climits>
#include <cstdio>
#include <string>

#include "platform/path.hpp"
#include "platform/std_fds.hpp"
#include "start/info.hpp"
#include "start/options.hpp"
#include "start/play.hpp"
#include "start/replay.hpp"
#include "start/scores.hpp"

int main(int argc, char** argv) {
  // Before anything else, and before the surroundings are read: a list the program opens
  // with its group must never become standard input, output or error.
  if (!platform::open_std_fds()) return 2;
  start::ScoreLists lists;
  if (!start::open_shared_lists(GORVEL_SHARED_DIR, lists)) {
    std::fputs("gorvel: could not give up the group the program runs with\n", stderr);
    return 2;
  }
  start::Options options;
  std::string error;
  // Parsed only after the group is given up, so no argument is handled while the program still has
  // it.
  if (!start::parse(argc, argv, options, error)) {
    std::fprintf(stderr, "gorvel: %s\n", error.c_str());
    return 2;
  }
  char path[PATH_MAX + 1];
  // The argument list may be empty, and argv[0] is then null.
  platform::own_path(argc > 0 ? argv[0] : nullptr, path, sizeof path);
  start::find_lists(path, lists);
  switch (options.action) {
    case start::Action::kHelp:
      return start::print_help(stdout);
    case start::Action::kVersion:
      return start::print_version(path, stdout);
    case start::Action::kScores:
      return start::print_scores(lists, stdout);
    case start::Action::kReplays:
      return start::print_replays(stdout);
    case start::Action::kPlay:
      break;
  }
  return start::play(options, path, lists);
}
