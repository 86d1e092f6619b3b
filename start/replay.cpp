/*
 * Records the games as they are played, keeps the recordings in a folder, lists them and plays
 * them back. While recording, the game's moments (round begun, over, scored) drive a recorder,
 * which is saved and started afresh after each lost game. Playback reads a file whole, checks it,
 * and runs the real game with a player in place of the keys, files and clock, handing it the same
 * moments in the same order for comparison. The listing and the lookup of a name or number share
 * one sorted scan of the folder, so a printed number finds its recording.
 */
#include "start/replay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "game/toestand.hpp"
#include "platform/files.hpp"
#include "platform/headless/machine.hpp"
#include "platform/replay/crash.hpp"

namespace start {

namespace {

using game::Gorvel;
using game::Toestand;
using platform::replay::Recorder;
using platform::replay::Stop;

// The room of the program's recording: a line for each key or change of the clock's pace, so
// this lasts days of idle play and hours of the busiest. When it is used up the recording ends
// there ("full") and the game goes on.
constexpr size_t kEvents = size_t{1} << 18;  // 4 MiB, touched only as it fills
constexpr size_t kStore = size_t{1} << 16;   // calendar seconds and score files read
// Every Recording that open() makes works in these same two arrays, so only one may be alive at a
// time.
Recorder::Event g_events[kEvents];
uint8_t g_store[kStore];

// In bytes: 256 MiB.
constexpr long kMaxFile = 256L << 20;

// The header lines about the game a recording holds: what was chosen for its first round, and
// how many levels it reached.
void about(Recorder& r, const std::array<int, 4>& first, int rounds) {
  // The values in `first` are Deel, Nx, Ny and Eigen, as follow() stores them. {6, 20, 15, 0} with
  // 3 rounds gives "difficulty harder", "field 20x15 standard" and "levels 3". The listing
  // compares the difficulty with these exact words to give out the places among the best.
  char text[160];
  std::snprintf(text, sizeof text, "difficulty %s\nfield %dx%d %s\nlevels %d\n",
                first[0] == 6 ? "harder" : "easy", first[1], first[2],
                first[3] ? "practice" : "standard", rounds);
  r.set_about(text);
}

// Drops the part of a second and shows hours only when there are some: 125999 ms gives "2:05",
// 3725000 ms gives "1:02:05".
std::string duration(int64_t ms) {
  const int64_t s = ms / 1000;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  return text;
}

}  // namespace

// ----- Recording -----

std::unique_ptr<Recording> Recording::open(const char* program_version) {
  // Only the exact value "0" turns recording off; unset, empty or anything else leaves it on.
  // Null, here or when there is no folder to keep recordings in, is no error: the game is then
  // played unrecorded.
  const char* env = std::getenv("GORVEL_RECORD");
  if (env && std::strcmp(env, "0") == 0) return nullptr;
  char dir[PATH_MAX];
  if (!platform::replay::Shelf::locate(dir, sizeof dir)) return nullptr;
  return std::make_unique<Recording>(std::span(g_events), std::span(g_store), dir, program_version);
}

Recording::Recording(std::span<Recorder::Event> events, std::span<uint8_t> store, const char* dir,
                     const char* program_version)
    : recorder_(events, store), shelf_(dir) {
  recorder_.set_program(program_version);
  // The first recording starts with the program itself; the later ones start at the menu, from
  // follow().
  recorder_.begin_at_start();
}

Recording::~Recording() {
  // The crash handler may still be set to save this recorder, which is about to be destroyed.
  platform::replay::disarm_crash_save(recorder_);
}

// The wrapper belongs to this object and passes on to `disk`, so both must outlive whoever uses
// the result. A second call would destroy the wrapper that the first one returned.
platform::Files& Recording::files(platform::Files& disk) {
  files_ = std::make_unique<platform::replay::RecordedFiles>(disk, recorder_);
  return *files_;
}

// Hooks the recorder into the machine and the game. The game's callback holds `this`, so the
// Recording must stay where it is for as long as the game runs.
void Recording::attach(platform::Pc& pc, Gorvel& g) {
  pc_ = &pc;
  game_ = &g;
  pc.set_tape(&recorder_);
  g.follow = [this](Gorvel::Moment m) { follow(m); };
}

void Recording::save_on_crash() {
  platform::replay::save_on_crash(recorder_, shelf_);
}

void Recording::follow(Gorvel::Moment m) {
  // Set before the moment is handled, so that whatever is saved below carries the points as they
  // are now.
  recorder_.set_points(game_->np);
  switch (m) {
    case Gorvel::Moment::kRoundBegun:
      recorder_.keep();
      // The choices of the first round stand for the whole game; the header lines are written anew
      // at each round because the number of levels has grown.
      if (++rounds_ == 1) first_ = {game_->Deel, game_->Nx, game_->Ny, game_->Eigen};
      about(recorder_, first_, rounds_);
      break;
    case Gorvel::Moment::kRoundOver:
      // Playback computes the same value from its own game at this same moment, and that is how a
      // divergence shows.
      recorder_.round(game::controle(*game_));
      break;
    case Gorvel::Moment::kRoundScored:
      // While Dood is not set the game goes on to another round, and the recording goes on with
      // it.
      if (!game_->Dood) break;
      recorder_.over(pc_->screen());
      // The finished game must be saved before begin_at_menu, which starts the next recording in
      // the same recorder.
      keep();
      char state[256];
      Toestand::van(*game_).schrijf(state, sizeof state);
      // The next recording cannot count on what came before it, so it takes along the game's state
      // and the keys at this point.
      recorder_.begin_at_menu(state, pc_->keys());
      // Makes the next round begun count as a first one again, so that first_ is taken anew.
      rounds_ = 0;
      break;
  }
}

// Saves the recording if it is worth it, then lets the shelf drop what goes beyond its limits.
// `last` marks the save at the program's end, after which the crash handler has nothing left to
// do, whether or not a file was written.
void Recording::keep(bool last) {
  if (!recorder_.worth_keeping()) {
    if (last) platform::replay::disarm_crash_save(recorder_);
    return;
  }
  char name[256];
  const bool saved = shelf_.save(recorder_, name, sizeof name);
  // The program's last save is the crash handler's until it is made, and no longer after.
  if (last) platform::replay::disarm_crash_save(recorder_);
  if (saved) {
    // Pruned only after a successful save, so a failed one costs no older recording.
    shelf_.prune(platform::replay::Shelf::kKept, name);
  } else if (!warned_) {
    // Said once in the life of the program, as the same failure would likely come back after each
    // game.
    warned_ = true;
    std::fprintf(stderr, "gorvel: cannot keep the game's recording in %s: %s\n",
                 platform::replay::shown(shelf_.dir(), PATH_MAX).c_str(), std::strerror(errno));
  }
}

// The program's end, whichever way it came. The game is tested for null because finish may be
// called without attach, and quit is left out for a recording that has already ended.
void Recording::finish(int status, int signal, const platform::Screen& screen) {
  if (game_) recorder_.set_points(game_->np);
  if (!recorder_.ended()) recorder_.quit(status, signal, screen);
  keep(true);
}

// ----- The shelf -----

namespace {

// Declared ahead because the listing needs it too; it is defined with the playback.
std::string read_whole(const std::string& path, std::string& error);

// Later first: whole seconds, then the rest.
bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

// Lists the recordings in `dir`, newest first, each read whole for its headers and length. A
// damaged one stays in the list with whatever could be read, so that it keeps its number.
std::vector<Kept> kept_recordings(const std::string& dir) {
  std::vector<std::pair<timespec, Kept>> found;
  platform::for_each_regular_file(
      dir.c_str(), [](const char* name) { return platform::replay::Shelf::is_recording(name); },
      [&](int, const char* entry, const struct stat& st) {
        const std::string name = entry;
        Kept k;
        k.path = dir + "/" + name;
        std::string error, text = read_whole(k.path, error);
        platform::replay::Recording r;
        // The text is parsed only if the file could be read; either failure marks the entry as
        // damaged.
        k.damaged = !error.empty() || !platform::replay::read(text, r, error);
        auto value = [&r](const char* key) {
          const platform::replay::Header* h = r.find(key);
          return h ? h->value : std::string();
        };
        // The first 16 characters are the date, hour and minute. Without that header they come
        // from the file name, by fixed positions: 0 to 9 the date, 11 and 12 the hour, 14 and 15
        // the minute, and from 20 on the points. The name must therefore be at least 20 characters
        // long.
        k.began = value("began").substr(0, 16);
        if (k.began.empty())
          k.began = name.substr(0, 10) + " " + name.substr(11, 2) + ":" + name.substr(14, 2);
        k.difficulty = value("difficulty");
        // Stops at the first character that is not a digit, so an ending after the points does no
        // harm.
        k.points = std::atoi(name.c_str() + 20);
        if (!r.lines.empty())
          k.ms = platform::replay::ms_of_tick(r.lines.back().tick) -
                 platform::replay::ms_of_tick(r.clock);
        found.emplace_back(st.st_mtim, std::move(k));
      });
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.tv_sec != b.first.tv_sec || a.first.tv_nsec != b.first.tv_nsec)
      return later(a.first, b.first);
    // Files with equal times are put in order of their path, so the numbers do not depend on the
    // order in which the folder is read.
    return a.second.path > b.second.path;
  });
  std::vector<Kept> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  // The places among the best of each difficulty, as the shelf keeps them.
  for (const char* difficulty : {"easy", "harder"}) {
    // Pointers into `out`, which must not grow or be sorted again while they are in use.
    std::vector<Kept*> of;
    for (Kept& k : out)
      if (k.difficulty == difficulty) of.push_back(&k);
    // More points come first, and of equal points the longer game. Where both are equal, the
    // stable sort leaves the newer one ahead.
    std::stable_sort(of.begin(), of.end(), [](const Kept* a, const Kept* b) {
      return a->points != b->points ? a->points > b->points : a->ms > b->ms;
    });
    // Places count from 1; entries beyond kBest keep the place they had, and the listing leaves
    // its column blank for 0.
    for (size_t k = 0; k < of.size() && k < platform::replay::Shelf::kBest; ++k)
      of[k]->place = static_cast<int>(k) + 1;
  }
  return out;
}

namespace {

// Empty when no folder can be determined; the callers take that as nothing kept.
std::string shelf_dir() {
  char dir[PATH_MAX];
  return platform::replay::Shelf::locate(dir, sizeof dir) ? dir : "";
}

}  // namespace

int print_replays(std::FILE* out) {
  const std::string dir = shelf_dir();
  const std::vector<Kept> kept = dir.empty() ? std::vector<Kept>() : kept_recordings(dir);
  if (kept.empty()) {
    std::fprintf(out, "No recordings kept in %s.\n",
                 dir.empty() ? "the state folder" : platform::replay::shown(dir, PATH_MAX).c_str());
    // An empty shelf is an answer and not a failure, so it ends with the same status as a full
    // one.
    return 0;
  }
  std::fprintf(out, "Recordings in %s (gorvel --replay N|last|best):\n\n",
               platform::replay::shown(dir, PATH_MAX).c_str());
  std::fprintf(out, "   N  began             difficulty  points  length  best\n");
  // The number shown is the index plus one, which find_replay turns back into an index.
  for (size_t k = 0; k < kept.size(); ++k) {
    const Kept& r = kept[k];
    std::fprintf(out, "%4zu  %-16s  %-10s  %6d  %6s  %s\n", k + 1,
                 platform::replay::shown(r.began, 16).c_str(),
                 r.damaged              ? "damaged"
                 : r.difficulty.empty() ? "-"
                                        : r.difficulty.c_str(),
                 r.points, duration(r.ms).c_str(), r.place ? std::to_string(r.place).c_str() : "");
  }
  return 0;
}

// Turns what the user typed into a path: "last", "best", a number from the listing, or a file.
// True does not promise that the file exists; a wrong path shows when it is read.
bool find_replay(const std::string& which, std::string& path, std::string& error) {
  struct stat st;
  // At most five digits, which keeps the conversion below in range. A longer row of digits is
  // taken as a path.
  const bool numbered =
      !which.empty() && which.size() < 6 && std::all_of(which.begin(), which.end(), ::isdigit);
  // A file that really has such a name goes first: with a file called "3" in the current folder,
  // "3" means that file.
  if ((which != "last" && which != "best" && !numbered) || stat(which.c_str(), &st) == 0) {
    path = which;
    return true;
  }
  const std::string dir = shelf_dir();
  std::vector<Kept> kept = dir.empty() ? std::vector<Kept>() : kept_recordings(dir);
  // "last" and "best" pass over damaged recordings.
  std::erase_if(kept, [](const Kept& k) { return k.damaged; });
  const Kept* pick = nullptr;
  if (which == "last" && !kept.empty()) {
    pick = &kept.front();
  } else if (which == "best" && !kept.empty()) {
    // The comparison puts the better one first, so the smallest element is the best. It looks at
    // both difficulties together.
    pick = &*std::min_element(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
      return a.points != b.points ? a.points > b.points : a.ms > b.ms;
    });
  } else if (numbered) {
    // Numbers count in the full list, damaged ones included, as printed. If the second of three is
    // damaged, "3" must still mean the third, which the filtered list would have moved to second
    // place.
    const size_t n = std::stoul(which);
    std::vector<Kept> all = dir.empty() ? std::vector<Kept>() : kept_recordings(dir);
    if (n >= 1 && n <= all.size()) {
      path = all[n - 1].path;
      return true;
    }
  }
  // Also reached by a number outside the list, such as 0.
  if (!pick) {
    error =
        which + ": no such file, nor a recording kept as '" + which + "' (see gorvel --replays)";
    return false;
  }
  path = pick->path;
  return true;
}

// ----- Playback -----

Playback::Playback() = default;
Playback::~Playback() = default;

namespace {

// In one go where the file says its size: a read to the end, then one to see that it ended.
std::string read_whole(const std::string& path, std::string& error) {
  const std::string shown_path = platform::replay::shown(path, PATH_MAX);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = shown_path + ": " + std::strerror(errno);
    return "";
  }
  struct stat st {};
  // The first guess for a pipe, or for a file whose size is of no use. A known size gets one byte
  // more: a file of 1000 bytes is read into 1001, and the second read still has room in which to
  // report the end.
  size_t room = 65536;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= kMaxFile)
    room = static_cast<size_t>(st.st_size) + 1;
  std::string text;
  size_t have = 0;
  for (;;) {
    // There must be room before each read, since a read of zero bytes returns 0 and would pass for
    // the end of the file. After the first guess the buffer doubles, from 65536 to 131072 and so
    // on.
    if (have == text.size()) text.resize(have < room ? room : have * 2);
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = shown_path + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
    // Counted on the bytes that really came, as a pipe tells no size and a file may grow while it
    // is read.
    if (have > static_cast<size_t>(kMaxFile)) {
      error = shown_path + ": too large for a recording";
      break;
    }
  }
  ::close(fd);
  if (!error.empty()) return "";
  // Cuts off the unused room, which would otherwise be parsed as zero bytes.
  text.resize(have);
  return text;
}

}  // namespace

bool Playback::load(const char* which, std::string& error) {
  std::string path;
  if (!find_replay(which, path, error)) {
    // This message repeats the user's own argument, so it is made fit to show here; read_whole
    // does the same for the path in its messages.
    error = platform::replay::shown(error, PATH_MAX);
    return false;
  }
  const std::string text = read_whole(path, error);
  if (!error.empty()) return false;
  if (!load_text(text, error)) {
    // The path is shown as safely as the file's own text.
    error = platform::replay::shown(path, PATH_MAX) + ": " + error;
    return false;
  }
  return true;
}

// Parses the recording, then checks what only the game can judge: the state it starts from. Must
// succeed before run(), which uses both recording_ and start_.
bool Playback::load_text(std::string_view text, std::string& error) {
  if (!platform::replay::read(text, recording_, error)) return false;
  const platform::replay::Header* state = recording_.find("state");
  // The state must be there exactly when the recording starts at the menu. If it is missing, the
  // error points at the line of the "from" header instead.
  if (recording_.from_menu != (state != nullptr)) {
    const platform::replay::Header* from = recording_.find("from");
    error = "line " + std::to_string(state ? state->number : from->number) +
            (state ? ": a state, but the recording starts at the program's start"
                   : ": a recording from the menu needs the state it starts from");
    return false;
  }
  if (!state) return true;
  std::string_view word;
  const std::string at = "line " + std::to_string(state->number) + ": ";
  // Fills start_ and, on failure, sets `word` to the part of the state the message is about.
  switch (Toestand::lees(state->value, start_, word)) {
    case Toestand::Fout::kGeen:
      return true;
    case Toestand::Fout::kOnbekend:
      error = at + "'" + platform::replay::shown(word) + "' is not one of the state's values";
      break;
    case Toestand::Fout::kGeenGetal:
      error = at + "'" + platform::replay::shown(word) + "' is not a number";
      break;
    case Toestand::Fout::kOntbreekt:
      error = at + "the state has no " + std::string(word);
      break;
    case Toestand::Fout::kOnmogelijk:
      error = at + "the state holds values the game cannot have";
      break;
  }
  return false;
}

std::string Playback::title(double speed) const {
  // The game's own clock: the calendar second it first read, in the player's time zone.
  const time_t began = static_cast<time_t>(recording_.seed);
  std::tm t = {};
  char when[32] = "";
  // If the time cannot be converted, the title simply goes without a date.
  if (localtime_r(&began, &t)) std::strftime(when, sizeof when, " of %d-%m-%Y %H:%M", &t);
  char pace[32] = "";
  // Normal speed adds nothing to the title; a speed of 2.5 adds "× 2.5".
  if (speed == 0)
    std::snprintf(pace, sizeof pace, ", as fast as it can");
  else if (speed != 1)
    std::snprintf(pace, sizeof pace, ", \u00D7 %g", speed);
  return std::string("gorvel \u2014 replay") + when + pace;
}

// Keeps the last picture up until a key comes. Needs a run() before it, which makes pc_. If the
// wait ends in an Exit, its status and signal replace those of the playback, while the line to
// print stays.
void Playback::hold(platform::Backend& machine, Outcome& out) {
  pc_->set_tape(nullptr);  // the keys now are the player's, not the recording's
  pc_->present();
  platform::KeyQueue keys;
  try {
    while (keys.empty()) machine.wait(keys, -1);
  } catch (const platform::Exit& e) {
    out.status = e.status;
    out.signal = e.signal;
  }
}

const std::map<std::string, std::vector<uint8_t>>& Playback::written() const {
  // Only there once run() has made the player.
  return player_->written;
}

// Plays the loaded recording on `machine`, or unseen when that is null, and reports how it ended.
// The objects it makes are members and outlive the call, because hold() and written() still use
// them.
Outcome Playback::run(platform::Backend* machine, platform::Speaker* speaker,
                      const char* program_path, double speed, std::function<void()> first_screen) {
  platform::Backend* on = machine;
  if (!machine) {
    auto headless = std::make_unique<platform::headless::Unseen>();
    speaker = headless.get();
    on = headless.get();
    // Moved into a member after the plain pointers are taken; they stay valid, since the object
    // itself does not move.
    headless_ = std::move(headless);
    speed = 0;
  }
  // Made in this order because each later object holds on to earlier ones: the files need the
  // player, the Pc needs the files, and the game needs the Pc. The player gets `machine`, still
  // null for an unseen run.
  player_ = std::make_unique<platform::replay::Player>(recording_, machine, speed);
  files_ = std::make_unique<platform::replay::PlayedFiles>(*player_);
  pc_ = std::make_unique<platform::Pc>(*on, *speaker, *files_, program_path);
  pc_->after_first_screen = std::move(first_screen);
  pc_->set_shown(machine != nullptr);
  player_->show(pc_->screen(), [this] { pc_->present(); });
  pc_->set_tape(player_.get());
  game_ = std::make_unique<Gorvel>(*pc_);
  Gorvel& g = *game_;
  // The counterpart of Recording::follow: what was noted there at each moment is handed to the
  // player here at the same one.
  g.follow = [this, &g](Gorvel::Moment m) {
    switch (m) {
      case Gorvel::Moment::kRoundBegun:
        player_->round_begun();
        break;
      case Gorvel::Moment::kRoundOver:
        player_->round(game::controle(g));
        break;
      case Gorvel::Moment::kRoundScored:
        if (g.Dood) player_->over(pc_->screen());
        break;
    }
  };

  // Starts as kTrue, so a game that simply returns, or an Exit that comes when the player has
  // finished, counts as having run true.
  enum { kTrue, kTrueToEnd, kDiverged, kStopped } how = kTrue;
  std::string what;
  Outcome out;
  try {
    // A recording from the menu skips main() and goes straight into spel(), once the saved state
    // has been put into the game.
    if (recording_.from_menu) {
      start_.zet(g);
      g.spel();
    } else {
      g.main();
    }
  } catch (const platform::Exit& e) {
    if (!player_->finished()) {
      // Not the recording's end: the machine was closed, or a signal came.
      how = kStopped;
      out.status = e.status;
      out.signal = e.signal;
    }
  } catch (const Stop& s) {
    // The player ends the run by throwing Stop: the game was over, the recording ran out, the two
    // differed, or the user stopped it. Of these, a divergence gives status 1, and so does a stop
    // by Esc.
    what = s.what;
    if (s.why == Stop::kOver) {
      how = kTrue;
    } else if (s.why == Stop::kEnd) {
      how = kTrueToEnd;
    } else if (s.why == Stop::kDiverged) {
      how = kDiverged;
      out.status = 1;
    } else {
      how = kStopped;
      out.status = s.why == Stop::kEsc ? 1 : 0;
    }
  }

  // The whole recording's length, shown beside the time played when the playback was stopped
  // early. It stays 0 for a recording without lines.
  int64_t length = 0;
  if (!recording_.lines.empty())
    length = platform::replay::ms_of_tick(recording_.lines.back().tick) -
             platform::replay::ms_of_tick(recording_.clock);
  const int levels = player_->rounds_begun();
  char tally[160];
  // For example "1 point, 2 levels, 3:05 of play".
  std::snprintf(tally, sizeof tally, "%d point%s, %d level%s, %s of play", g.np,
                g.np == 1 ? "" : "s", levels, levels == 1 ? "" : "s",
                duration(player_->played_ms()).c_str());
  switch (how) {
    case kTrue:
      out.line = std::string("replay ran true: ") + tally;
      break;
    case kTrueToEnd:
      out.line = "replay ran true to the recording's end, where " + what + ": " + tally;
      break;
    case kDiverged:
      out.line = "replay diverged at " + what + " (" + tally + ")";
      break;
    case kStopped:
      // Tells the caller not to hold the last picture, as the user has already asked to leave.
      out.stopped = true;
      out.line = "replay stopped at " + duration(player_->played_ms()) + " of " + duration(length) +
                 ", true so far: " + tally;
      break;
  }
  return out;
}

}  // namespace start
