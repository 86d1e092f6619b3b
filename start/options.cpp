/*
 * Turns the command line into an Options value, or into one line that says what is wrong with it.
 * Each argument is offered first to the recording options, then to --scale, then to a table of
 * options that take no value; what none of them knows is an error. Options with a value move the
 * shared index past the argument they take. Rules between options are tested after the last
 * argument, so their order does not matter.
 */
#include "start/options.hpp"

#include <cstdlib>
#include <cstring>

namespace start {

namespace {

// An option that takes no value. Its kAuto or kPlay fields mean that it leaves that choice alone.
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
    {nullptr, "--replays", Action::kReplays, Machine::kAuto},
    {nullptr, "--window", Action::kPlay, Machine::kWindow},
    {nullptr, "--terminal", Action::kPlay, Machine::kTerminal},
};

// Compares whole words, so an abbreviation such as "--ver" is not found. The result points into
// the constant table and stays valid.
const Flag* find(const char* arg) {
  for (const Flag& f : kFlags)
    if ((f.shortname && std::strcmp(arg, f.shortname) == 0) || std::strcmp(arg, f.longname) == 0)
      return &f;
  return nullptr;
}

// The value of option `name` at argv[k], given as "--name=value" or as the next argument, which
// it then takes; null when argv[k] is not that option.
const char* value_of(const char* name, int& k, int argc, char** argv, std::string& error) {
  // With the name "--speed", the argument "--speed=2" gives "2", "--speed=" gives an empty value,
  // and "--speedy" is not this option.
  const size_t n = std::strlen(name);
  const char* a = argv[k];
  if (std::strncmp(a, name, n) != 0) return nullptr;
  if (a[n] == '=') return a + n + 1;
  if (a[n] != 0) return nullptr;
  // Returns an empty string and not null, so the caller still sees that the option matched and
  // then finds the error.
  if (k + 1 >= argc) {
    error = std::string(name) + " needs a value; see 'gorvel --help'";
    return "";
  }
  // Takes the next argument whatever it looks like: in "--replay --check" the file is "--check".
  return argv[++k];
}

// The recording options; false when argv[k] is none of them.
bool replay_option(int& k, int argc, char** argv, Options& out, bool& speed_given,
                   std::string& error) {
  // True means only that the argument was one of these options; it may have been a wrong one, so
  // the caller must look at the error too.
  const char* a = argv[k];
  if (std::strcmp(a, "--check") == 0) {
    out.check = true;
  } else if (std::strcmp(a, "--no-record") == 0) {
    out.record = false;
  } else if (const char* file = value_of("--replay", k, argc, argv, error)) {
    if (error.empty() && !*file) error = "--replay needs a file";
    out.replay = file;
  } else if (const char* speed = value_of("--speed", k, argc, argv, error)) {
    // Recorded apart from the value, as "--speed 1" equals the default and could not be told from
    // no option at all.
    speed_given = true;
    char* end = nullptr;
    const double v = std::strtod(speed, &end);
    // Keeps the message about a missing value from being replaced by the one about the range.
    if (!error.empty()) return true;
    // Stored as 0, which cannot be typed as a number, since the range below starts at 0.25. That
    // test also wants the whole text used up, so "2x" is refused.
    if (std::strcmp(speed, "max") == 0)
      out.speed = 0;
    else if (*speed && !*end && v >= 0.25 && v <= 64)
      out.speed = v;
    else
      error = std::string("--speed takes a number from 0.25 to 64, or max, not '") + speed + "'";
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool parse(int argc, char** argv, Options& out, std::string& error) {
  // Filled in apart from the caller's copy, which therefore stays untouched when an argument is
  // refused.
  Options o;
  bool speed_given = false;
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    if (replay_option(k, argc, argv, o, speed_given, error)) {
      if (!error.empty()) return false;
      continue;
    }
    if (const char* scale = value_of("--scale", k, argc, argv, error)) {
      if (error.empty() && std::strcmp(scale, "whole") != 0 && std::strcmp(scale, "sharp") != 0)
        error = std::string("--scale takes whole or sharp, not '") + scale + "'";
      if (!error.empty()) return false;
      o.whole_scale = std::strcmp(scale, "whole") == 0;
      continue;
    }
    const Flag* f = find(a);
    if (!f) {
      // A lone "-" is a name (standard input, by custom), not an option.
      const bool option = a[0] == '-' && a[1] != 0;
      error = std::string(option ? "unknown option '" : "unexpected argument '") + a +
              "'; see 'gorvel --help'";
      return false;
    }
    // kPlay doubles as "no action chosen yet", so once another action is set a later one cannot
    // replace it.
    if (f->action != Action::kPlay && o.action == Action::kPlay) o.action = f->action;
    if (f->machine != Machine::kAuto) o.machine = f->machine;
  }
  // An empty file name was refused above, so an empty one here means that --replay was not given.
  if (o.replay.empty() && (o.check || speed_given)) {
    error = std::string(o.check ? "--check" : "--speed") + " goes with --replay FILE";
    return false;
  }
  out = o;
  return true;
}

}  // namespace start
