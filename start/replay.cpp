#include "start/replay.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/headless/machine.hpp"
#include "platform/replay/crash.hpp"

namespace start {

namespace {

using game::Gorvel;
using platform::replay::Recorder;
using platform::replay::Stop;

// The room of the program's recording: a line for each key or change of the clock's pace, so
// this lasts days of idle play and hours of the busiest. When it is used up the recording ends
// there ("full") and the game goes on.
constexpr size_t kEvents = size_t{1} << 18;  // 4 MiB, touched only as it fills
constexpr size_t kStore = size_t{1} << 16;   // calendar seconds and score files read
Recorder::Event g_events[kEvents];
uint8_t g_store[kStore];

constexpr long kMaxFile = 256L << 20;

// The values a later game starts from.
struct State {
  int Nx, Ny, Nm, Ndx, Ndy, Deel, Eigen;
  int32_t vorig;
  uint32_t rand;
};

constexpr const char* kStateKeys[] = {"Nx",   "Ny",    "Nm",    "Ndx", "Ndy",
                                      "Deel", "Eigen", "vorig", "rand"};

bool parse_state(std::string_view line, State& s, std::string& error) {
  int64_t v[std::size(kStateKeys)];
  bool seen[std::size(kStateKeys)] = {};
  size_t at = 0;
  while (at < line.size()) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    std::string_view word = line.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    size_t eq = word.find('=');
    size_t k = 0;
    while (k < std::size(kStateKeys) && word.substr(0, eq) != kStateKeys[k]) ++k;
    if (eq == std::string_view::npos || k == std::size(kStateKeys) || seen[k]) {
      error = "'" + platform::replay::shown(word) + "' is not one of the state's values";
      return false;
    }
    std::string_view num = word.substr(eq + 1);
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v[k]);
    if (ec != std::errc() || p != num.data() + num.size()) {
      error = "'" + platform::replay::shown(word) + "' is not a number";
      return false;
    }
    seen[k] = true;
  }
  for (size_t k = 0; k < std::size(kStateKeys); ++k)
    if (!seen[k]) {
      error = std::string("the state has no ") + kStateKeys[k];
      return false;
    }
  s = State{static_cast<int>(v[0]), static_cast<int>(v[1]),     static_cast<int>(v[2]),
            static_cast<int>(v[3]), static_cast<int>(v[4]),     static_cast<int>(v[5]),
            static_cast<int>(v[6]), static_cast<int32_t>(v[7]), static_cast<uint32_t>(v[8])};
  // Only values the game can have: anything else could take it off its field.
  const bool ok = v[0] >= 2 && v[0] <= game::kMaxX && v[0] % 2 == 0 && v[1] >= 2 &&
                  v[1] <= game::kMaxY && v[1] % 2 == 0 && (v[5] == 6 || v[5] == 8) &&
                  (v[6] == 0 || v[6] == 1) && v[2] == v[0] * v[1] / v[5] && v[3] >= 0 &&
                  v[3] <= v[0] / 2 && v[4] >= 0 && v[4] <= v[1] / 2 && v[7] >= INT32_MIN &&
                  v[7] <= INT32_MAX && v[8] >= 0 && v[8] <= UINT32_MAX;
  if (!ok) error = "the state holds values the game cannot have";
  return ok;
}

void apply(const State& s, Gorvel& g, platform::Pc& pc) {
  g.Nx = static_cast<game::int16>(s.Nx);
  g.Ny = static_cast<game::int16>(s.Ny);
  g.Nm = static_cast<game::int16>(s.Nm);
  g.Ndx = static_cast<game::int16>(s.Ndx);
  g.Ndy = static_cast<game::int16>(s.Ndy);
  g.Deel = static_cast<game::int16>(s.Deel);
  g.Eigen = static_cast<game::int16>(s.Eigen);
  g.vorig = s.vorig;
  g.Dood = 1;
  pc.srand(s.rand);
}

// The header lines about the game a recording holds: what was chosen for its first round, and
// how many levels it reached.
void about(Recorder& r, const std::array<int, 4>& first, int rounds) {
  char text[160];
  std::snprintf(text, sizeof text, "difficulty %s\nfield %dx%d %s\nlevels %d\n",
                first[0] == 6 ? "harder" : "easy", first[1], first[2],
                first[3] ? "practice" : "standard", rounds);
  r.set_about(text);
}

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

// A checksum of the field and of the state that ends a round.
uint32_t game_sum(const Gorvel& g) {
  uint32_t h = platform::replay::sum(nullptr, 0);
  // Little-endian, whatever the machine's order, so a sum means the same on every build.
  auto add = [&h](int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                          static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    h = platform::replay::sum(b, 4, h);
  };
  for (int32_t v : {int32_t{g.Nx}, int32_t{g.Ny}, int32_t{g.Nm}}) add(v);
  for (int a = 0; a < g.Nx; ++a) h = platform::replay::sum(g.veld[a], static_cast<size_t>(g.Ny), h);
  for (int32_t v :
       {int32_t{g.nv}, int32_t{g.nm}, int32_t{g.np}, g.klok, g.over, g.vorig, int32_t{g.Dood},
        int32_t{g.x}, int32_t{g.y}, int32_t{g.dx}, int32_t{g.dy}, int32_t{g.Ndx}, int32_t{g.Ndy}})
    add(v);
  return h;
}

// The header line a recording of a later game starts from: what the game carries from one game
// to the next (the field's size and window, the settings, the last time shown) and the random
// generator's state.
void state_line(const Gorvel& g, const platform::Pc& pc, char* out, int size) {
  std::snprintf(out, static_cast<size_t>(size),
                "Nx=%d Ny=%d Nm=%d Ndx=%d Ndy=%d Deel=%d Eigen=%d vorig=%d rand=%u", g.Nx, g.Ny,
                g.Nm, g.Ndx, g.Ndy, g.Deel, g.Eigen, static_cast<int>(g.vorig),
                static_cast<unsigned>(pc.rand_state()));
}

}  // namespace

// ----- Recording -----

std::unique_ptr<Recording> Recording::open(const char* program_version) {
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
  recorder_.begin_at_start();
}

Recording::~Recording() {
  platform::replay::disarm_crash_save(recorder_);
}

platform::Files& Recording::files(platform::Files& disk) {
  files_ = std::make_unique<platform::replay::RecordedFiles>(disk, recorder_);
  return *files_;
}

void Recording::attach(platform::Pc& pc, Gorvel& g) {
  pc_ = &pc;
  game_ = &g;
  pc.set_tape(&recorder_);
  recorder_.points_from(&g.np);
  g.follow = [this](Gorvel::Moment m) { follow(m); };
}

void Recording::save_on_crash() {
  platform::replay::save_on_crash(recorder_, shelf_);
}

void Recording::follow(Gorvel::Moment m) {
  switch (m) {
    case Gorvel::Moment::kRoundBegun:
      recorder_.keep();
      if (++rounds_ == 1) first_ = {game_->Deel, game_->Nx, game_->Ny, game_->Eigen};
      about(recorder_, first_, rounds_);
      break;
    case Gorvel::Moment::kRoundOver:
      recorder_.round(game_sum(*game_));
      break;
    case Gorvel::Moment::kRoundScored:
      if (!game_->Dood) break;
      recorder_.over(pc_->screen());
      keep();
      char state[256];
      state_line(*game_, *pc_, state, sizeof state);
      recorder_.begin_at_menu(state, pc_->keys());
      rounds_ = 0;
      break;
  }
}

void Recording::keep() {
  if (!recorder_.worth_keeping()) return;
  char name[256];
  if (shelf_.save(recorder_, name, sizeof name)) {
    shelf_.prune(platform::replay::Shelf::kKept, name);
  } else if (!warned_) {
    warned_ = true;
    std::fprintf(stderr, "gorvel: cannot keep the game's recording in %s: %s\n",
                 platform::replay::shown(shelf_.dir(), PATH_MAX).c_str(), std::strerror(errno));
  }
}

void Recording::finish(int status, int signal, const platform::Screen& screen) {
  platform::replay::disarm_crash_save(recorder_);
  if (!recorder_.ended()) recorder_.quit(status, signal, screen);
  keep();
}

// ----- Playback -----

Playback::Playback() = default;
Playback::~Playback() = default;

bool Playback::load(const char* path, std::string& error) {
  name_ = path;
  // The path is shown as safely as the file's own text.
  const std::string shown_path = platform::replay::shown(path, PATH_MAX);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = shown_path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    if (static_cast<long>(text.size()) > kMaxFile) {
      error = shown_path + ": too large for a recording";
      return false;
    }
  }
  if (in.bad()) {
    error = shown_path + ": " + std::strerror(errno);
    return false;
  }
  if (!load_text(text, error)) {
    error = shown_path + ": " + error;
    return false;
  }
  return true;
}

bool Playback::load_text(std::string_view text, std::string& error) {
  if (!platform::replay::read(text, recording_, error)) return false;
  const platform::replay::Header* state = recording_.find("state");
  if (recording_.from_menu != (state != nullptr)) {
    const platform::replay::Header* from = recording_.find("from");
    error = "line " + std::to_string(state ? state->number : from->number) +
            (state ? ": a state, but the recording starts at the program's start"
                   : ": a recording from the menu needs the state it starts from");
    return false;
  }
  State s;
  if (state && !parse_state(state->value, s, error)) {
    error = "line " + std::to_string(state->number) + ": " + error;
    return false;
  }
  return true;
}

const std::map<std::string, std::vector<uint8_t>>& Playback::written() const {
  return player_->written;
}

Outcome Playback::run(platform::Backend* machine, platform::Speaker* speaker,
                      const char* program_path, double speed, std::function<void()> first_screen) {
  platform::Backend* on = machine;
  if (!machine) {
    auto headless = std::make_unique<platform::headless::Machine>();
    speaker = headless.get();
    on = headless.get();
    headless_ = std::move(headless);
    speed = 0;
  }
  player_ = std::make_unique<platform::replay::Player>(recording_, machine, speed);
  files_ = std::make_unique<platform::replay::PlayedFiles>(*player_);
  pc_ = std::make_unique<platform::Pc>(*on, *speaker, *files_, program_path);
  pc_->after_first_screen = std::move(first_screen);
  player_->attach(*pc_);
  pc_->set_tape(player_.get());
  game_ = std::make_unique<Gorvel>(*pc_);
  Gorvel& g = *game_;
  g.follow = [this, &g](Gorvel::Moment m) {
    switch (m) {
      case Gorvel::Moment::kRoundBegun:
        player_->round_begun();
        break;
      case Gorvel::Moment::kRoundOver:
        player_->round(game_sum(g));
        break;
      case Gorvel::Moment::kRoundScored:
        if (g.Dood) player_->over(pc_->screen());
        break;
    }
  };

  enum { kTrue, kTrueToEnd, kDiverged, kStopped } how = kTrue;
  std::string what;
  Outcome out;
  try {
    if (recording_.from_menu) {
      State s;
      std::string error;
      parse_state(recording_.find("state")->value, s, error);
      apply(s, g, *pc_);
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
    what = s.what;
    if (s.why == Stop::kEnd) {
      how = player_->finished() && what == "the game is over" ? kTrue : kTrueToEnd;
    } else if (s.why == Stop::kDiverged) {
      how = kDiverged;
      out.status = 1;
    } else {
      how = kStopped;
      out.status = s.why == Stop::kEsc ? 1 : 0;
    }
  }

  int64_t length = 0;
  if (!recording_.lines.empty())
    length = platform::replay::ms_of_tick(recording_.lines.back().tick) -
             platform::replay::ms_of_tick(recording_.clock);
  const int levels = player_->rounds_begun();
  char tally[160];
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
      out.line = "replay stopped at " + duration(player_->played_ms()) + " of " + duration(length) +
                 ", true so far: " + tally;
      break;
  }
  return out;
}

}  // namespace start
