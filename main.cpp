#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/terminal/run.hpp"
#include "start/info.hpp"
#include "start/options.hpp"

int main(int argc, char** argv) {
  start::Options options;
  std::string error;
  if (!start::parse(argc, argv, options, error)) {
    std::fprintf(stderr, "gorvel: %s\n", error.c_str());
    return 2;
  }
  char path[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = 0;
  switch (options.action) {
    case start::Action::kHelp:
      return start::print_help(stdout);
    case start::Action::kVersion:
      return start::print_version(n > 0 ? path : argv[0], stdout);
    case start::Action::kScores:
    case start::Action::kPlay:
      break;
  }
  return platform::terminal::run(argc, argv);
}
