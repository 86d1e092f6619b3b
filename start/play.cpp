#include "start/play.hpp"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/gorvel.hpp"
#include "platform/modules.hpp"
#include "platform/path.hpp"
#include "platform/pc.hpp"
#include "platform/shared_speaker.hpp"
#include "platform/sound.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/window/module.hpp"
#include "start/replay.hpp"
#include "start/scores.hpp"

namespace start {

namespace {

// After the screen is given back, a signal that ended the game ends the process as it would
// have.
[[noreturn]] void die_of(int sig) {
  std::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

bool has_terminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

// The window, from its module beside the program; null with the reason in `error`.
std::unique_ptr<platform::Backend> open_window(const std::string& dir, platform::Speaker& speaker,
                                               bool whole_scale, std::string& error) {
  const std::string module = platform::module_path(dir, "gorvel-window.so");
  // The module stays loaded for the program's life: the window's code is in it.
  auto open =
      platform::load_module<decltype(&gorvel_open_window)>(module, "gorvel_open_window", &error);
  if (!open) {
    if (error.empty()) error = module + " has no window";
    return nullptr;
  }
  char why[512] = "";
  auto window = std::make_unique<platform::ForeignBackend>();
  window->adopt(open(&speaker, whole_scale ? 1 : 0, window->note(), why, sizeof why));
  if (!window->empty()) return window;
  error = why;
  return nullptr;
}

std::unique_ptr<platform::Backend> open_terminal(const std::string& dir, std::string& error) {
  auto terminal = std::make_unique<platform::terminal::Terminal>(
      platform::module_path(dir, "gorvel-pixels.so"));
  if (!terminal->open(error)) return nullptr;
  return terminal;
}

// The machine to play on: the one asked for, else a terminal where the program was started in
// one, else a window where there is a display. A window that cannot open gives way to the
// terminal, where there is one.
std::unique_ptr<platform::Backend> open_machine(Machine choice, const std::string& dir,
                                                platform::Speaker& speaker, bool whole_scale) {
  std::string error;
  if (choice == Machine::kAuto)
    choice = has_terminal() || !has_display() ? Machine::kTerminal : Machine::kWindow;
  if (choice == Machine::kWindow) {
    if (auto window = open_window(dir, speaker, whole_scale, error)) return window;
    std::fprintf(stderr, "gorvel: no window: %s\n", error.c_str());
    if (!has_terminal()) return nullptr;
  }
  if (!has_terminal()) {
    std::fputs("gorvel: needs a terminal on standard input and output, or a display\n", stderr);
    return nullptr;
  }
  auto terminal = open_terminal(dir, error);
  if (!terminal) std::fprintf(stderr, "gorvel: %s\n", error.c_str());
  return terminal;
}

}  // namespace

int play(const Options& options, const char* path, const ScoreLists& lists) {
  char dir[PATH_MAX + 1];
  platform::dir_name(path, dir, sizeof dir);

  // A recording to play back is read whole, and checked, before any screen is touched.
  std::unique_ptr<Playback> playback;
  if (!options.replay.empty()) {
    playback = std::make_unique<Playback>();
    std::string error;
    if (!playback->load(options.replay.c_str(), error)) {
      std::fprintf(stderr, "gorvel: %s\n", error.c_str());
      return 2;
    }
    if (options.check) {
      const Outcome out = playback->run(nullptr, nullptr, path, 0);
      std::printf("%s\n", out.line.c_str());
      return out.status;
    }
  }

  // Only the character set: what the terminal takes and sends. Numbers, messages and times stay
  // the program's own, and the other categories' files are never mapped. A check shows nothing
  // and reads its recording as ASCII, so it does without.
  std::setlocale(LC_CTYPE, "");
  platform::LateSpeaker speaker(platform::module_path(dir, "gorvel-sound.so"));
  // The game's tones and the window's beep share the one speaker.
  platform::SharedSpeaker shared(speaker);
  std::unique_ptr<platform::Backend> machine =
      open_machine(options.machine, dir, shared.bell(), options.whole_scale);
  if (!machine) return 2;

  if (playback) {
    machine->title(playback->title(options.speed).c_str());
    Outcome out = playback->run(machine.get(), &shared.game(), path, options.speed,
                                [&speaker] { speaker.start(); });
    speaker.off();
    if (!out.stopped) playback->hold(*machine, out);
    speaker.stop();
    machine->close();
    std::printf("%s\n", out.line.c_str());
    if (out.signal) die_of(out.signal);
    return out.status;
  }

  if (!lists.why_not_shared.empty())
    std::fprintf(stderr,
                 "gorvel: the shared score lists are not in use (%s); the lists are in %s\n",
                 lists.why_not_shared.c_str(), lists.dir.c_str());
  platform::DiskFiles disk = score_files(lists, stderr);
  std::unique_ptr<Recording> recording = options.record ? Recording::open(GORVEL_VERSION) : nullptr;
  platform::Files& files = recording ? recording->files(disk) : disk;

  // The Pc holds the screen the machine shows last: it lives until the machine is closed.
  platform::Pc pc(*machine, shared.game(), files, path);
  pc.after_first_screen = [&speaker] { speaker.start(); };
  pc.gather_delays = true;
  LockNotice notice(*machine, pc);
  disk.set_wait(&notice);
  auto game = std::make_unique<game::Gorvel>(pc);  // large: a field, a flood-fill stack, a frame
  if (recording) {
    recording->attach(pc, *game);
    recording->save_on_crash();
  }
  int status = 0, sig = 0;
  try {
    game->main();
  } catch (const platform::Exit& e) {
    status = e.status;
    sig = e.signal;
  }
  if (recording) recording->finish(status, sig, pc.screen());
  speaker.off();
  // The sound system is shut down before the window's video: SDL counts its users of both.
  speaker.stop();
  machine->close();
  if (sig) die_of(sig);
  return status;
}

}  // namespace start
