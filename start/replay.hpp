#pragma once
// Recording every game played and playing recordings back: the part that knows the game (its
// checksum at the end of a round, the state a later game starts from) and the program's start.

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/gorvel.hpp"
#include "game/toestand.hpp"
#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "platform/replay/files.hpp"
#include "platform/replay/lines.hpp"
#include "platform/replay/player.hpp"
#include "platform/replay/recorder.hpp"
#include "platform/replay/shelf.hpp"

namespace start {

// Records the games played and keeps the last of them on the shelf.
class Recording {
 public:
  // Null when recording is turned off (GORVEL_RECORD=0) or there is no place to keep it.
  static std::unique_ptr<Recording> open(const char* program_version);
  ~Recording();

  // The score files as the game must use them: `disk` with every read and write noted.
  platform::Files& files(platform::Files& disk);
  // Puts the recorder between the game and the PC.
  void attach(platform::Pc& pc, game::Gorvel& g);
  // From now on a crash saves the recording too. Call it once the machine is open: its own
  // crash handlers then run after the recording is saved.
  void save_on_crash();
  // The program ends with `status` (and `signal`, when one ended it): the recording is kept.
  void finish(int status, int signal, const platform::Screen& screen);

  platform::replay::Recorder& recorder() { return recorder_; }

  // For the tests: a recording in the given room, kept in `dir`.
  Recording(std::span<platform::replay::Recorder::Event> events, std::span<uint8_t> store,
            const char* dir, const char* program_version);

 private:
  void follow(game::Gorvel::Moment m);
  // Saves the recording and prunes the shelf; `last` for the program's end, after which a crash
  // saves nothing more.
  void keep(bool last = false);

  platform::replay::Recorder recorder_;
  platform::replay::Shelf shelf_;
  std::unique_ptr<platform::replay::RecordedFiles> files_;
  platform::Pc* pc_ = nullptr;
  game::Gorvel* game_ = nullptr;
  int rounds_ = 0;
  std::array<int, 4> first_{};  // the first round's Deel, Nx, Ny, Eigen
  bool warned_ = false;
};

// A recording kept on the shelf, as `--replays` lists it.
struct Kept {
  std::string path;
  std::string began;       // "2026-12-24 04:15"
  std::string difficulty;  // "easy", "harder", or empty when not said
  int points = 0;
  int64_t ms = 0;  // the game's length
  int place = 0;   // among the best games of its difficulty kept, from 1; 0 when not among them
  bool damaged = false;
};

// The recordings kept in `dir`, the one saved last first.
std::vector<Kept> kept_recordings(const std::string& dir);
// Lists the recordings kept, numbered as --replay takes them. The exit status.
int print_replays(std::FILE* out);
// The file `which` names: a file, else a kept recording by its number in the list, "last" or
// "best". False with a line in `error` when there is none.
bool find_replay(const std::string& which, std::string& path, std::string& error);

// How a playback went: the exit status, a signal that ended it, and the line for standard output.
struct Outcome {
  int status = 0;
  int signal = 0;
  bool stopped = false;  // by a key, a signal or the machine's end, before the recording's end
  std::string line;
};

class Playback {
 public:
  Playback();
  ~Playback();
  // Reads and checks a recording; false with one line in `error` naming the line at fault.
  bool load(const char* path, std::string& error);
  bool load_text(std::string_view text, std::string& error);

  // Plays it on `machine` (whose screen it is shown on, with `speaker`) at `speed` times its
  // pace (0: as fast as it can), `first_screen` called once the first screen is shown. With no
  // machine it plays on the headless machine, as fast as it can, with nothing shown or heard.
  Outcome run(platform::Backend* machine, platform::Speaker* speaker, const char* program_path,
              double speed, std::function<void()> first_screen = {});

  // After a `run` on `machine` that was not stopped: the last screen stays until a key. A signal
  // or the machine's end that comes first goes into `out`, as it would in play.
  void hold(platform::Backend& machine, Outcome& out);

  // What the machine's title says while it plays at `speed` (0: as fast as it can): that it is
  // a playback, of the game begun when, and how fast.
  std::string title(double speed) const;

  // After `run`: the screen the game ended on and the score files it wrote.
  const platform::Screen& screen() const { return pc_->screen(); }
  const std::map<std::string, std::vector<uint8_t>>& written() const;

 private:
  platform::replay::Recording recording_;
  game::Toestand start_;  // where a recording made from the menu starts
  std::unique_ptr<platform::Backend> headless_;
  std::unique_ptr<platform::replay::Player> player_;
  std::unique_ptr<platform::replay::PlayedFiles> files_;
  std::unique_ptr<platform::Pc> pc_;
  std::unique_ptr<game::Gorvel> game_;
};

}  // namespace start
