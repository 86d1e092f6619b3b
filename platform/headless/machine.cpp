/*
 * Plays a scripted run against a simulated clock. Scripting calls insert events in time order, and
 * `deliver` hands those now due to the key queue, advancing `next_event_` past them. `poll`
 * delivers without moving the clock, while `wait` jumps it to the next event or the deadline and
 * `sleep` adds its full length. `MemFiles` keeps whole files in a map and holds a path locked
 * while a change to it is being made.
 */
#include "platform/headless/machine.hpp"

#include <algorithm>
#include <cstring>

namespace platform::headless {

void Machine::key(int64_t at_ms, uint8_t code) {
  // Keep the script sorted by time; equal times keep their order.
  Event e{at_ms, code};
  // The search starts at `next_event_`, so an event scripted for a time already past still lands
  // among the undelivered ones and goes out at the next delivery.
  auto pos = std::upper_bound(script_.begin() + static_cast<long>(next_event_), script_.end(), e,
                              [](const Event& a, const Event& b) { return a.at_ms < b.at_ms; });
  script_.insert(pos, e);
}

void Machine::extended(int64_t at_ms, uint8_t scan) {
  key(at_ms, 0);
  key(at_ms, scan);
}

void Machine::type(int64_t at_ms, std::string_view bytes) {
  for (char c : bytes) key(at_ms, static_cast<uint8_t>(c));
}

void Machine::end_input(int64_t at_ms) {
  Event e{at_ms, -1};
  auto pos = std::upper_bound(script_.begin() + static_cast<long>(next_event_), script_.end(), e,
                              [](const Event& a, const Event& b) { return a.at_ms < b.at_ms; });
  script_.insert(pos, e);
}

void Machine::deliver(KeyQueue& keys) {
  while (next_event_ < script_.size() && script_[next_event_].at_ms <= now_) {
    const Event& e = script_[next_event_++];
    if (e.code < 0)
      keys.end_input();
    else
      keys.push(static_cast<uint8_t>(e.code));
  }
}

void Machine::poll(KeyQueue& keys) {
  deliver(keys);
}

void Machine::wait(KeyQueue& keys, int64_t until_ms) {
  ++waits;
  deliver(keys);
  if (!keys.empty()) return;
  const bool more = next_event_ < script_.size();
  if (until_ms < 0) {
    if (!more) throw ScriptEnded();
    now_ = std::max(now_, script_[next_event_].at_ms);
  } else {
    int64_t target = until_ms;
    // The clock stops at whichever comes first: waiting until 1000 with a key at 400 leaves it at
    // 400.
    if (more && script_[next_event_].at_ms < target) target = script_[next_event_].at_ms;
    now_ = std::max(now_, target);
  }
  if (now_ > clock_limit_ms) throw ScriptEnded();
  deliver(keys);
}

void Machine::sleep(KeyQueue& keys, int ms) {
  now_ += ms;
  if (now_ > clock_limit_ms) throw ScriptEnded();
  deliver(keys);
}

bool Machine::open_picture() {
  if (!picture_possible) return false;
  picture_open = true;
  return true;
}

void Machine::show_picture(const Frame& frame) {
  ++pictures_shown;
  last_picture = frame;
}

namespace {

int copy_out(const std::vector<uint8_t>& f, uint8_t* buf, int cap) {
  int n = std::min(cap, static_cast<int>(f.size()));
  if (n > 0) std::memcpy(buf, f.data(), static_cast<size_t>(n));  // an empty file has no data
  return n;
}

}  // namespace

// As on a disk: a whole path as it is, a bare name from the folder.
std::string MemFiles::full_path(const char* name) const {
  return name[0] == '/' ? name : dir + "/" + name;
}

int MemFiles::read(const char* name, uint8_t* buf, int cap) {
  const std::string path = full_path(name);
  auto it = files.find(path);
  int n = it == files.end() ? kNoFile : fail_reads ? kUnreadable : copy_out(it->second, buf, cap);
  if (after_read) after_read(path);
  return n;
}

bool MemFiles::update(const char* name, uint8_t* buf, int cap, Change& change) {
  const std::string path = full_path(name);
  if (locked_.count(path)) return false;
  auto it = files.find(path);
  if (it != files.end() && fail_reads) return false;
  locked_.insert(path);
  // The path stays locked while `make` runs, so a nested `update` of the same file returns false.
  int len = change.make(buf, it == files.end() ? kNoFile : copy_out(it->second, buf, cap), cap);
  locked_.erase(path);
  // A negative length leaves the file as it was and still counts as success, even with
  // `fail_writes` set.
  if (len < 0) return true;
  if (fail_writes) return false;
  files[path].assign(buf, buf + len);
  return true;
}

}  // namespace platform::headless
