#include "start/options.hpp"

#include <cstring>

namespace start {

namespace {

struct Flag {
  const char* shortname;  // or nullptr
  const char* longname;
  Action action;  // kPlay for the options that only choose the machine
  Machine machine;
};

constexpr Flag kFlags[] = {
    {"-h", "--help", Action::kHelp, Machine::kAuto},
    {"-v", "--version", Action::kVersion, Machine::kAuto},
    {nullptr, "--scores", Action::kScores, Machine::kAuto},
    {nullptr, "--window", Action::kPlay, Machine::kWindow},
    {nullptr, "--terminal", Action::kPlay, Machine::kTerminal},
};

const Flag* find(const char* arg) {
  for (const Flag& f : kFlags)
    if ((f.shortname && std::strcmp(arg, f.shortname) == 0) || std::strcmp(arg, f.longname) == 0)
      return &f;
  return nullptr;
}

}  // namespace

bool parse(int argc, char** argv, Options& out, std::string& error) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    const Flag* f = find(a);
    if (!f) {
      // A lone "-" is a name (standard input, by custom), not an option.
      const bool option = a[0] == '-' && a[1] != 0;
      error = std::string(option ? "unknown option '" : "unexpected argument '") + a +
              "'; see 'gorvel --help'";
      return false;
    }
    if (f->action != Action::kPlay && o.action == Action::kPlay) o.action = f->action;
    if (f->machine != Machine::kAuto) o.machine = f->machine;
  }
  out = o;
  return true;
}

}  // namespace start
