#include <cstdio>
#include <string>

#include "platform/std_fds.hpp"
#include "start/options.hpp"
#include "start/play.hpp"

int main(int argc, char** argv) {
  if (!platform::open_std_fds()) return 2;
  start::Options options;
  std::string error;
  if (!start::parse(argc, argv, options, error)) {
    std::fprintf(stderr, "gorvel: %s\n", error.c_str());
    return 2;
  }
  return start::play(options, argc > 0 ? argv[0] : nullptr);
}
