#include "start/options.hpp"

#include <cstring>

namespace start {

bool parse(int argc, char** argv, Options& out, std::string& error) {
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    if (std::strcmp(a, "--window") == 0) {
      out.machine = Machine::kWindow;
    } else if (std::strcmp(a, "--terminal") == 0) {
      out.machine = Machine::kTerminal;
    } else {
      error = std::string(a[0] == '-' ? "unknown option " : "unexpected argument ") + a +
              " (see gorvel --help)";
      return false;
    }
  }
  return true;
}

}  // namespace start
