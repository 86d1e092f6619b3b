#include "platform/terminal/run.hpp"

#include <cstdio>

namespace platform::terminal {

int run(int, char**) {
  std::fputs("gorvel: the terminal is not ready yet\n", stderr);
  return 2;
}

}  // namespace platform::terminal
