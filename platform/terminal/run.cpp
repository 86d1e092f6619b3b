#include "platform/terminal/run.hpp"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "game/gorvel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/pc.hpp"
#include "platform/std_fds.hpp"
#include "platform/terminal/backend.hpp"
#include "platform/terminal/speaker.hpp"

namespace platform::terminal {

namespace {

// The running program's own path: the kernel's word for it, else what it was started as.
void own_path(const char* argv0, char* out, int size) {
  ssize_t n = readlink("/proc/self/exe", out, size - 1);
  if (n > 0) {
    out[n] = 0;
    return;
  }
  std::snprintf(out, size, "%s", argv0 ? argv0 : "gorvel");
}

// After the terminal is back, a signal that ended the game ends the process as it would have.
[[noreturn]] void die_of(int sig) {
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

int run(int argc, char** argv) {
  if (!open_std_fds()) return 2;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("gorvel: needs a terminal on standard input and output\n", stderr);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  char path[PATH_MAX + 1];
  own_path(argc > 0 ? argv[0] : nullptr, path, sizeof path);

  Terminal terminal;
  std::string error;
  if (!terminal.open(error)) {
    std::fprintf(stderr, "gorvel: %s\n", error.c_str());
    return 2;
  }
  char dir[PATH_MAX + 1];
  program_dir(path, dir, sizeof dir);
  LateSpeaker speaker(std::string(dir) + "/gorvel-sound.so");
  terminal.after_first_screen = [&speaker] { speaker.start(); };
  DiskFiles files;

  // The Pc holds the screen the terminal shows last: it lives until the terminal is closed.
  Pc pc(terminal, speaker, files, path);
  auto game = std::make_unique<game::Gorvel>(pc);  // large: a field, a flood-fill stack, a frame
  int status = 0, sig = 0;
  try {
    status = game->main();
  } catch (const Exit& e) {
    status = e.status;
    sig = e.signal;
  }
  speaker.off();
  terminal.close();
  speaker.stop();
  if (sig) die_of(sig);
  return status;
}

}  // namespace platform::terminal
