#include "platform/replay/player.hpp"

#include <algorithm>
#include <cstring>

#include "platform/path.hpp"

namespace platform::replay {

namespace {

// Playback sleeps only once it is this far ahead, so an animation paced by delay(1) wakes the
// machine a hundred times a second, not a thousand.
constexpr int64_t kAheadMs = 10;
// At full speed the keys that stop playback are looked for every so many calls.
constexpr uint32_t kLookEvery = 4096;

std::string what_is(const Line& l, std::string_view name) {
  switch (l.kind) {
    case Kind::kClock:
      return "a clock reading";
    case Kind::kKey:
      return "a key";
    case Kind::kEof:
      return "the end of input";
    case Kind::kTime:
      return "a calendar reading";
    case Kind::kRead:
      return "a read of " + std::string(name);
    case Kind::kWrite:
      return "a write of " + std::string(name);
    case Kind::kPicture:
      return "the graphics screen opened";
    case Kind::kRound:
      return "the end of a round";
    case Kind::kOver:
      return "the end of the game";
    case Kind::kExit:
      return "the program's end";
    case Kind::kQuit:
      return "the program ended from outside";
    case Kind::kCrash:
      return "a crash";
    case Kind::kFull:
      return "the recording's room full";
  }
  return "?";
}

}  // namespace

Player::Player(const Recording& recording, Backend* live, double speed)
    : recording_(recording),
      live_(live),
      speed_(speed),
      time_(recording.seed),
      vms_(ms_of_tick(recording.clock)),
      vms_start_(vms_) {
  passed_clock = recording.clock;
  if (live_) real_start_ = live_->now_ms();
  aim();
}

const Line* Player::at() const {
  return line_ < recording_.lines.size() ? &recording_.lines[line_] : nullptr;
}

void Player::aim() {
  if (line_ >= recording_.lines.size()) {
    due_ = UINT64_MAX;
    settle_busy();
    return;
  }
  const Line& l = recording_.lines[line_];
  due_ = l.call + uint64_t{l.gap} * run_;
  settle_busy();
}

// Before the next line's call nothing is due, unless keys of calls gone by wait to be taken or
// a machine is watched for the keys that stop playback.
void Player::settle_busy() {
  busy_from = live_ || !late_.empty() ? 0 : due_;
}

void Player::fold_sleeps() {
  vms_ += slept_ms;
  slept_ms = 0;
}

int32_t Player::at_tick() const {
  const Line& l = recording_.lines[line_];
  return l.kind == Kind::kClock ? l.tick - static_cast<int32_t>(l.count - 1 - run_) : l.tick;
}

bool Player::here(Kind kind) const {
  return due_ == calls && recording_.lines[line_].kind == kind;
}

void Player::next() {
  if (at()->kind != Kind::kClock || ++run_ >= at()->count) {
    run_ = 0;
    ++line_;
  }
  aim();
}

void Player::diverged(const Line* line, const std::string& what) {
  std::string where = line ? "line " + std::to_string(line->number) : "the end of the recording";
  std::string round = begun_ == 0 ? "before the first round" : "in round " + std::to_string(begun_);
  throw Stop{Stop::kDiverged, where + ", " + round + ": " + what};
}

const Line& Player::expect(Kind kind, const char* doing) {
  if (!here(kind)) {
    const Line* l = at();
    diverged(l, std::string("the game ") + doing + " where the recording has " +
                    (l ? what_is(*l, recording_.name(*l)) : "nothing more"));
  }
  const Line& l = *at();
  pace_tick(l.tick);
  return l;
}

void Player::end_here(const Line& line) {
  if (line.kind == Kind::kQuit && screen_ && screen_sum(*screen_) != line.sum)
    diverged(&line, "the screen differs from the one the recording ends on");
  std::string how;
  if (line.kind == Kind::kQuit)
    how = line.signal ? "the program was ended by signal " + std::to_string(line.signal)
                      : "the program was ended from outside (Ctrl-C, or the terminal closed)";
  else if (line.kind == Kind::kCrash)
    how = "the program crashed (signal " + std::to_string(line.signal) + ")";
  else
    how = "the recording's room was full; the game went on unrecorded";
  finished_ = true;
  throw Stop{Stop::kEnd, how};
}

void Player::call() {
  if (!live_ && due_ >= calls) [[likely]]
    return;
  called();
}

// Kept apart so that the call with nothing to do costs no more than a compare.
void Player::called() {
  if (live_ && speed_ == 0 && ++since_look_ >= kLookEvery) {
    since_look_ = 0;
    live_->poll(stop_keys_);
    look_at_keys();
  }
  if (due_ >= calls) return;
  // Keys that came during a call gone by are the next take's; anything else the game passed by.
  while (due_ < calls) {
    const Line& l = *at();
    if (l.kind == Kind::kKey || l.kind == Kind::kEof) {
      late_.push_back(line_);
      next();
    } else if (l.kind == Kind::kQuit || l.kind == Kind::kCrash || l.kind == Kind::kFull) {
      end_here(l);
    } else {
      diverged(&l, "the game went on past " + what_is(l, recording_.name(l)));
    }
  }
}

void Player::put(const Line& line, KeyQueue& keys) {
  pace_tick(line.tick);
  if (line.kind == Kind::kEof) {
    keys.end_input();
    return;
  }
  for (uint8_t b : recording_.bytes(line)) keys.push(b);
}

bool Player::take_due(KeyQueue& keys) {
  for (size_t k : late_) put(recording_.lines[k], keys);
  bool took = !late_.empty();
  late_.clear();
  settle_busy();
  // Keys still waiting are the game's to take first: the next ones came later (a line typed in
  // bursts), and the screen is shown as the game left it with those before them taken.
  if (keys.empty() && (here(Kind::kKey) || here(Kind::kEof))) {
    put(*at(), keys);
    next();
    // The end of input that came with the keys comes with them.
    if (here(Kind::kEof) && at()->gap == 0) {
      put(*at(), keys);
      next();
    }
    return true;
  }
  if (due_ == calls &&
      (at()->kind == Kind::kQuit || at()->kind == Kind::kCrash || at()->kind == Kind::kFull))
    end_here(*at());
  return took;
}

void Player::poll(Backend&, KeyQueue& keys) {
  take_one(keys);
}

void Player::wait(Backend&, KeyQueue& keys, int64_t until_ms) {
  if (take_one(keys) || until_ms >= 0 || !keys.empty()) return;
  const Line* l = at();
  diverged(l, std::string("the game waits for a key where the recording has ") +
                  (l ? what_is(*l, recording_.name(*l)) : "nothing more"));
}

void Player::sleep(Backend&, KeyQueue& keys, int ms) {
  fold_sleeps();
  if (ms > 0) vms_ += ms;
  if (live_) pace();
  take_one(keys);
}

int32_t Player::clock(int32_t) {
  // Within a run of readings, unwatched: the next one is the gap further on, on the same line.
  if (!live_ && due_ == calls) {
    const Line& l = recording_.lines[line_];
    if (l.kind == Kind::kClock && run_ + 1 < l.count) {
      passed_clock = l.tick - static_cast<int32_t>(l.count - 1 - run_);
      fold_sleeps();
      vms_ = std::max(vms_, ms_of_tick(passed_clock));
      ++run_;
      due_ += l.gap;
      settle_busy();
      return passed_clock;
    }
  }
  if (here(Kind::kClock)) {
    passed_clock = at_tick();
    pace_tick(passed_clock);
    next();
  }
  return passed_clock;
}

int64_t Player::time(int64_t) {
  if (here(Kind::kTime)) {
    time_ = at()->value;
    next();
  }
  return time_;
}

bool Player::picture(bool) {
  const Line& l = expect(Kind::kPicture, "opens the graphics screen");
  next();
  return l.value != 0;
}

void Player::exit(int status, const Screen& screen) {
  const Line& l = expect(Kind::kExit, "ends the program");
  if (l.value != status)
    diverged(&l, "the game ends the program with status " + std::to_string(status) +
                     ", the recording with " + std::to_string(l.value));
  if (screen_sum(screen) != l.sum)
    diverged(&l, "the screen differs from the one the recording ends on");
  next();
  finished_ = true;
}

int Player::read(const char* path, uint8_t* buf, int cap) {
  ++calls;
  call();
  const Line& l = expect(Kind::kRead, "reads a score file");
  const std::string_view name = recording_.name(l);
  if (name != base_name(path))
    diverged(&l, std::string("the game reads ") + base_name(path) + ", the recording " +
                     std::string(name));
  next();
  if (l.value < 0) return static_cast<int>(l.value);
  const std::span<const uint8_t> bytes = recording_.bytes(l);
  const int n = static_cast<int>(bytes.size()) < cap ? static_cast<int>(bytes.size()) : cap;
  if (n > 0) std::memcpy(buf, bytes.data(), static_cast<size_t>(n));
  return n;
}

// The game is given the list as the update found it then, and must make of it what it made.
bool Player::update(const char* path, uint8_t* buf, int cap, Files::Change& change) {
  ++calls;
  call();
  int made = -1;
  if (here(Kind::kRead)) {
    const Line& l = *at();
    if (recording_.name(l) != base_name(path))
      diverged(&l, std::string("the game writes ") + base_name(path) + ", the recording " +
                       std::string(recording_.name(l)));
    next();
    int n = static_cast<int>(l.value);
    if (n > cap) n = cap;
    if (n > 0) std::memcpy(buf, recording_.bytes(l).data(), static_cast<size_t>(n));
    made = change.make(buf, n, cap);
  }
  const Line& l = expect(Kind::kWrite, "writes a score file");
  const size_t len = made > 0 ? static_cast<size_t>(made) : 0;
  const std::string name(recording_.name(l));
  if (name != base_name(path))
    diverged(&l, std::string("the game writes ") + base_name(path) + ", the recording " + name);
  if (l.made != made || l.sum != sum(buf, len))
    diverged(&l, "the game makes another list than the recording");
  next();
  if (l.value && made >= 0) written[name].assign(buf, buf + len);
  return l.value != 0;
}

void Player::round_begun() {
  ++begun_;
}

void Player::round(uint32_t game_sum) {
  const Line& l = expect(Kind::kRound, "ends a round");
  if (l.sum != game_sum)
    diverged(&l, "the round ends on another field or state than the recording's");
  next();
  ++rounds_;
}

void Player::over(const Screen& screen) {
  const Line& l = expect(Kind::kOver, "ends the game");
  if (screen_sum(screen) != l.sum)
    diverged(&l, "the screen differs from the one the recording ends on");
  next();
  finished_ = true;
  throw Stop{Stop::kOver, "the game is over"};
}

void Player::pace_tick(int32_t tick) {
  fold_sleeps();
  const int64_t ms = ms_of_tick(tick);
  if (ms > vms_) vms_ = ms;
  pace();
}

void Player::pace() {
  if (!live_ || speed_ == 0) return;
  const int64_t due =
      real_start_ + static_cast<int64_t>(static_cast<double>(vms_ - vms_start_) / speed_);
  int64_t now = live_->now_ms();
  if (due - now < kAheadMs) return;
  if (present_) present_();
  while (now < due) {
    live_->wait(stop_keys_, due);
    look_at_keys();
    now = live_->now_ms();
  }
}

void Player::look_at_keys() {
  if (stop_keys_.empty()) return;
  const uint8_t key = stop_keys_.pop();
  stop_keys_.clear();
  throw Stop{key == 27 ? Stop::kEsc : Stop::kKey, "stopped by a key"};
}

}  // namespace platform::replay
