/*
 * Notes down what a running game learns from outside and the checks of its course, and writes the
 * notes out as a replay's text. Calls such as poll, wait and clock let the game have the real keys
 * or reading, and file an event in a fixed array, with names and file contents in a byte store
 * beside it. An event is prepared by add, filled by its caller and only then published by raising
 * used_, so a reader that loads used_ finds new events filled in. A begin method comes before each
 * game's events; after an ending event, add refuses more until the next begin.
 */
#include "platform/replay/recorder.hpp"

#include <cstring>
#include <ctime>
#include <limits>

#include "platform/io.hpp"
#include "platform/path.hpp"

namespace platform::replay {

namespace {

// Rounds down where ms_of_tick rounds up, so the two agree at a tick's edge: tick 1 begins at 55
// ms, and 55 * 182 / 10000 gives 1 while 54 ms still gives 0.
int32_t tick_at(int64_t ms) {
  return static_cast<int32_t>(ms * 182 / 10000);
}

// Text out to a file through a small buffer, with nothing that is not async-signal-safe.
class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  Out& s(const char* t) {
    while (*t) c(*t++);
    return *this;
  }
  Out& c(char ch) {
    // Flushing before the store, not after it, keeps n_ inside the buffer; whatever is left at the
    // end goes out only through finish.
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = ch;
    col_ = ch == '\n' ? 0 : col_ + 1;
    return *this;
  }
  // Blanks up to column `col`, and at least one.
  Out& to(int col) {
    do c(' ');
    while (col_ < col);
    return *this;
  }
  // A number, right-aligned in `width` columns.
  Out& num(int64_t v, int width = 0) {
    // Room for the longest 64-bit number, which is 19 digits and a sign.
    char d[24];
    const int k = format_decimal(v, d);
    for (int pad = width - k; pad > 0; --pad) c(' ');
    for (int j = 0; j < k; ++j) c(d[j]);
    return *this;
  }
  Out& hex(uint32_t v, int digits) {
    for (int k = digits - 1; k >= 0; --k) c("0123456789abcdef"[(v >> (4 * k)) & 15]);
    return *this;
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  void flush() {
    // One failed write makes ok_ false for good: later text is dropped rather than written after a
    // hole, and finish reports the failure.
    ok_ = ok_ && write_all(fd_, buf_, static_cast<size_t>(n_));
    n_ = 0;
  }

  int fd_;
  char buf_[4096];
  int n_ = 0;
  int col_ = 0;
  bool ok_ = true;
};

constexpr int kDataColumn = 24;  // where a line's data begins, after its tick, calls and kind

// A person's name for a key, for the comment after a key line.
const char* scan_name(uint8_t scan) {
  switch (scan) {
    case 71:
      return "Home";
    case 72:
      return "Up";
    case 73:
      return "PgUp";
    case 75:
      return "Left";
    case 77:
      return "Right";
    case 79:
      return "End";
    case 80:
      return "Down";
    case 81:
      return "PgDn";
    case 82:
      return "Insert";
    case 83:
      return "Delete";
    default:
      return nullptr;
  }
}

// Names the keys for a human reader. A zero byte followed by another is one special key, named by
// the second byte: 0 72 is Up and 0 59 is F1. A zero that comes last has nothing to pair with and
// shows as a question mark.
void key_names(Out& o, const uint8_t* b, int n) {
  o.s("  #");
  for (int k = 0; k < n; ++k) {
    o.c(' ');
    const uint8_t c = b[k];
    if (c == 0 && k + 1 < n) {
      const uint8_t scan = b[++k];
      if (const char* name = scan_name(scan)) {
        o.s(name);
      } else if (scan >= 59 && scan <= 68) {
        o.c('F').num(scan - 58);
      } else {
        o.s("scan ").num(scan);
      }
    } else if (c == 13) {
      o.s("Enter");
    } else if (c == 27) {
      o.s("Esc");
    } else if (c == 9) {
      o.s("Tab");
    } else if (c == 8) {
      o.s("Backspace");
    } else if (c > 32 && c < 127) {
      o.c('\'').c(static_cast<char>(c)).c('\'');
    } else if (c == 32) {
      o.s("Space");
    } else {
      o.c('?');
    }
  }
}

// Cuts a text that is too long and always ends it with a zero; size must be at least 1.
void copy(char* out, size_t size, const char* in) {
  size_t n = std::strlen(in);
  if (n >= size) n = size - 1;
  std::memcpy(out, in, n);
  out[n] = 0;
}

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

Recorder::Recorder(std::span<Event> events, std::span<uint8_t> store)
    : events_(events), store_(store) {}

// Has the same shape as a real date, so write can rearrange either one in the same way.
constexpr char kNoDate[] = "0000-00-00_00-00-00";

// Takes only the raw second. The calendar text stays at its zeros until date is called.
void Recorder::stamp() {
  began_at_ = std::time(nullptr);
  dated_ = false;
  copy(began_, sizeof began_, kNoDate);
}

// Works once per recording, from the second that stamp took, so the text tells when the recording
// began and not when this ran. If the conversion fails, the zeros stay and it is not tried again.
void Recorder::date() {
  if (dated_) return;
  dated_ = true;
  std::tm tm{};
  char text[sizeof began_];
  if (localtime_r(&began_at_, &tm) && std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &tm))
    copy(began_, sizeof began_, text);
}

// Empties the recording by dropping the counts; old events and bytes stay in memory until
// overwritten. last_clock_ carries over from the game before and becomes the clock reading
// playback starts from.
void Recorder::begin(bool from_menu) {
  used_.store(0, std::memory_order_release);
  stored_ = 0;
  calls_ = last_call_ = 0;
  start_clock_ = last_tick_ = last_clock_;
  from_menu_ = from_menu;
  keep_ = false;
  set_about("");
  stamp();
  if (from_menu) date();
}

void Recorder::begin_at_start() {
  // Must come before begin, which copies last_clock_ into start_clock_.
  last_clock_ = last_tick_ = 0;
  seeded_ = false;
  begin(false);
}

void Recorder::begin_at_menu(const char* state, const KeyQueue& keys) {
  copy(state_, sizeof state_, state);
  begin(true);
  // The keys typed ahead are the first thing this recording's game finds.
  for (int k = 0; k < keys.size(); k += 4) {
    // An event holds up to four bytes, and more says that the next one carries on the same key
    // line: ten waiting bytes become events of 4, 4 and 2, with more set on the first two.
    Event* e = add(Kind::kKey, last_clock_);
    if (!e) return;
    e->gap = 0;
    e->n = static_cast<uint8_t>(keys.size() - k < 4 ? keys.size() - k : 4);
    e->more = k + 4 < keys.size();
    for (int b = 0; b < e->n; ++b) e->v.b[b] = keys.peek(k + b);
    used_.fetch_add(1, std::memory_order_release);
  }
  if (keys.input_ended() && add(Kind::kEof, last_clock_))
    used_.fetch_add(1, std::memory_order_release);
}

void Recorder::set_about(const char* lines) {
  // Two buffers take turns: the new text goes into the one not in use, and the index moves only
  // when it is complete, so write never picks up a half-copied text.
  const int next = 1 - about_now_.load(std::memory_order_relaxed);
  copy(about_[next], sizeof about_[next], lines);
  about_now_.store(next, std::memory_order_release);
}

bool Recorder::ended() const {
  const int n = used_.load(std::memory_order_acquire);
  return n > 0 && is_end(events_[static_cast<size_t>(n) - 1].kind);
}

// Prepares the next slot without publishing it: the caller fills the event and then raises used_
// by one. Null means the recording is over, and the caller must then leave used_ alone.
Recorder::Event* Recorder::add(Kind kind, int32_t tick) {
  if (ended()) return nullptr;
  const int n = used_.load(std::memory_order_relaxed);
  // The last slot is kept for kFull, so there must be at least one slot. With 1000 slots, 999
  // events fit, and the next attempt writes kFull into slot 999 and publishes it here.
  if (static_cast<size_t>(n) + 1 >= events_.size()) {
    Event& full = events_[static_cast<size_t>(n)];
    full = Event{};
    full.gap = static_cast<uint32_t>(calls_ - last_call_);
    full.tick = last_clock_;
    full.kind = Kind::kFull;
    used_.store(n + 1, std::memory_order_release);
    return nullptr;
  }
  Event& e = events_[static_cast<size_t>(n)];
  e = Event{};
  const uint64_t gap = calls_ - last_call_;
  // A gap too big for 32 bits is held at the maximum instead of wrapping round to a small one.
  e.gap = gap > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(gap);
  // A clock line's tick is the reading itself; any other line stands at the latest tick seen,
  // so the ticks of a recording never go back.
  e.tick = kind != Kind::kClock && tick < last_tick_ ? last_tick_ : tick;
  if (e.tick > last_tick_) last_tick_ = e.tick;
  e.kind = kind;
  // The next event's gap counts from here, so add must be called only for an event that will be
  // published.
  last_call_ = calls_;
  return &e;
}

// Hands out the store front to back, so two calls in a row give neighbouring bytes; name_of and
// its callers rely on that. When the room is short the whole recording ends, since a line without
// its data could not be played back.
uint8_t* Recorder::keep_bytes(uint32_t n, uint32_t& at) {
  if (stored_ + n > store_.size()) {
    fill_up();
    return nullptr;
  }
  at = stored_;
  stored_ += n;
  return store_.data() + at;
}

void Recorder::fill_up() {
  // If no ordinary slot is left, add has already written and published kFull itself and returns
  // null, so it is not counted twice.
  if (add(Kind::kFull, last_clock_)) used_.fetch_add(1, std::memory_order_release);
}

// Finds the new keys by comparing the queue with its size before the backend call; this holds
// because nothing is taken out in between. The end of input is noted only when it changes from not
// ended to ended.
void Recorder::took(Backend& backend, KeyQueue& keys, int size_before, bool ended_before) {
  const int size_after = keys.size();
  const int32_t tick = tick_at(backend.now_ms());
  for (int k = size_before; k < size_after; k += 4) {
    Event* e = add(Kind::kKey, tick);
    if (!e) return;
    e->n = static_cast<uint8_t>(size_after - k < 4 ? size_after - k : 4);
    e->more = k + 4 < size_after;
    for (int b = 0; b < e->n; ++b) e->v.b[b] = keys.peek(k + b);
    used_.fetch_add(1, std::memory_order_release);
  }
  if (keys.input_ended() && !ended_before && add(Kind::kEof, tick))
    used_.fetch_add(1, std::memory_order_release);
}

void Recorder::poll(Backend& backend, KeyQueue& keys) {
  const int size = keys.size();
  const bool ended = keys.input_ended();
  backend.poll(keys);
  took(backend, keys, size, ended);
}

void Recorder::wait(Backend& backend, KeyQueue& keys, int64_t until_ms) {
  const int size = keys.size();
  const bool ended = keys.input_ended();
  backend.wait(keys, until_ms);
  date();
  took(backend, keys, size, ended);
}

void Recorder::wait_still(Backend& backend, KeyQueue& keys, int32_t still_until, int64_t until_ms) {
  const int size = keys.size();
  const bool ended = keys.input_ended();
  backend.wait(keys, until_ms);
  date();
  // The ticks slept through, each a reading and a poll that found nothing, before the poll
  // that takes what came. A key that came just as a tick began is the one the poll waiting
  // for that tick took.
  const int64_t now_ms = backend.now_ms();
  int32_t now = tick_at(now_ms);
  if ((keys.size() != size || keys.input_ended() != ended) && now_ms == ms_of_tick(now)) --now;
  // Starts after the last reading already recorded and stops short of still_until, so no tick is
  // given twice and that one is left for the game to read.
  for (int32_t t = last_clock_ + 1; t <= now && t < still_until; ++t) {
    // Two calls for each tick, one for the reading and one for the empty poll. The equal spacing
    // lets clock gather the ticks into a single run.
    ++calls;
    call();
    clock(t);
    ++calls;
    call();
  }
  took(backend, keys, size, ended);
}

void Recorder::sleep(Backend& backend, KeyQueue& keys, int ms) {
  const int size = keys.size();
  const bool ended = keys.input_ended();
  backend.sleep(keys, ms);
  date();
  took(backend, keys, size, ended);
}

int32_t Recorder::clock(int32_t reading) {
  // A repeated reading needs no line, because playback goes on giving the last one until the next
  // clock line is due.
  if (reading == last_clock_) return reading;
  last_clock_ = reading;
  const int n = used_.load(std::memory_order_relaxed);
  if (n > 0 && !ended()) {
    // A reading one tick after the last of a run, as many calls on, lengthens the run.
    Event& run = events_[static_cast<size_t>(n) - 1];
    // A run has one gap, used both before its first reading and between each two. Readings 10, 11,
    // 12 and 13 with gaps 5, 2, 2 and 2 make two lines: 10 alone with gap 5, then a run of three
    // with gap 2 and tick 13. Any other event in between ends the run, as only the newest event is
    // looked at.
    if (run.kind == Kind::kClock && run.gap == calls_ - last_call_ && reading == run.tick + 1 &&
        run.v.count < std::numeric_limits<uint32_t>::max()) {
      run.v.count++;
      run.tick = reading;
      if (reading > last_tick_) last_tick_ = reading;
      last_call_ = calls_;
      return reading;
    }
  }
  if (Event* e = add(Kind::kClock, reading)) {
    e->v.count = 1;
    used_.fetch_add(1, std::memory_order_release);
  }
  return reading;
}

int64_t Recorder::time(int64_t reading) {
  // The first reading goes into the header as the seed, which playback returns until a kTime line
  // changes it.
  if (!seeded_) {
    seeded_ = true;
    seed_ = last_time_ = reading;
    return reading;
  }
  if (reading == last_time_) return reading;
  last_time_ = reading;
  uint32_t at;
  // The full 64-bit second goes into the store and the event keeps only its offset.
  if (uint8_t* b = keep_bytes(sizeof reading, at)) {
    std::memcpy(b, &reading, sizeof reading);
    if (Event* e = add(Kind::kTime, last_clock_)) {
      e->v.at = at;
      used_.fetch_add(1, std::memory_order_release);
    }
  }
  return reading;
}

bool Recorder::picture(bool opened) {
  if (Event* e = add(Kind::kPicture, last_clock_)) {
    e->n = opened;
    used_.fetch_add(1, std::memory_order_release);
  }
  return opened;
}

void Recorder::exit(int status, const Screen& screen) {
  if (Event* e = add(Kind::kExit, last_clock_)) {
    // The event keeps eight bits of the status, so it should lie from 0 to 255: playback compares
    // it with the whole status the game gives.
    e->n = static_cast<uint8_t>(status);
    e->v.sum = screen_sum(screen);
    used_.fetch_add(1, std::memory_order_release);
  }
}

// Stores the name, cut at 64 bytes, with a closing zero. It need not report a lack of room:
// keep_bytes has then ended the recording, and the caller's add returns null.
void Recorder::name_of(const char* path, uint32_t& at) {
  const char* name = base_name(path);
  const auto n = static_cast<uint32_t>(std::strlen(name) < 64 ? std::strlen(name) : 64);
  if (uint8_t* b = keep_bytes(n + 1, at)) {
    std::memcpy(b, name, n);
    b[n] = 0;
  }
}

void Recorder::read(const char* path, const uint8_t* data, int n) {
  uint32_t at = 0, rest = 0;
  name_of(path, at);
  const uint32_t len = n > 0 ? static_cast<uint32_t>(n) : 0;
  // Lies right behind the name's zero, where write looks for it: after a name of 10 letters the
  // count is at offset 11 and the content at 15. A negative n is kept as the count, with no
  // content.
  uint8_t* b = keep_bytes(sizeof(int32_t) + len, rest);
  if (!b) return;
  const int32_t got = n;
  std::memcpy(b, &got, sizeof got);
  if (len) std::memcpy(b + sizeof got, data, len);
  if (Event* e = add(Kind::kRead, last_clock_)) {
    e->v.at = at;
    used_.fetch_add(1, std::memory_order_release);
  }
}

// Keeps the length and checksum of what the game made, not the bytes; playback lets the game make
// the list again and compares both.
void Recorder::wrote(const char* path, int made, uint32_t made_sum, bool ok) {
  uint32_t at = 0, rest = 0;
  name_of(path, at);
  uint8_t* b = keep_bytes(sizeof(int32_t) + sizeof(uint32_t), rest);
  if (!b) return;
  const int32_t len = made;
  std::memcpy(b, &len, sizeof len);
  std::memcpy(b + sizeof len, &made_sum, sizeof made_sum);
  if (Event* e = add(Kind::kWrite, last_clock_)) {
    e->n = ok;
    e->v.at = at;
    used_.fetch_add(1, std::memory_order_release);
  }
}

void Recorder::round(uint32_t game_sum) {
  if (Event* e = add(Kind::kRound, last_clock_)) {
    e->v.sum = game_sum;
    used_.fetch_add(1, std::memory_order_release);
  }
}

void Recorder::over(const Screen& screen) {
  if (Event* e = add(Kind::kOver, last_clock_)) {
    e->v.sum = screen_sum(screen);
    used_.fetch_add(1, std::memory_order_release);
  }
}

void Recorder::quit(int status, int signal, const Screen& screen) {
  if (Event* e = add(Kind::kQuit, last_clock_)) {
    e->n = static_cast<uint8_t>(status);
    e->sig = static_cast<uint8_t>(signal);
    e->v.sum = screen_sum(screen);
    used_.fetch_add(1, std::memory_order_release);
  }
}

// Takes no checksum of the screen, unlike the other ends that the game or the outside brings
// about.
void Recorder::crash(int signal) {
  if (Event* e = add(Kind::kCrash, last_clock_)) {
    e->sig = static_cast<uint8_t>(signal);
    used_.fetch_add(1, std::memory_order_release);
  }
}

bool Recorder::write(int fd) const {
  Out o(fd);
  o.s("gorvel replay ").num(kFormat).c('\n');
  o.s("program ").s(program_).c('\n');
  o.s("began ");
  // Turns the file-name form into a readable one: 0000-00-00_00-00-00 becomes 0000-00-00 00:00:00,
  // as position 10 is the underscore and only dashes after it become colons.
  for (int k = 0; began_[k]; ++k) o.c(k == 10 ? ' ' : k > 10 && began_[k] == '-' ? ':' : began_[k]);
  o.c('\n');
  if (seeded_) o.s("seed ").num(seed_).c('\n');
  o.s("clock ").num(start_clock_).c('\n');
  o.s("from ").s(from_menu_ ? "menu" : "title").c('\n');
  if (from_menu_) o.s("state ").s(state_).c('\n');
  // Goes out as it is, so each of its lines must bring its own line end; an empty text adds
  // nothing.
  o.s(about_[about_now_.load(std::memory_order_acquire)]);
  o.s("points ").num(points()).c('\n');
  o.s("#   tick  calls what\n");

  // Read once, so events published while this runs are left out. The acquire pairs with the
  // release in the recording methods, which makes the contents of the counted events visible too.
  const int n = used_.load(std::memory_order_acquire);
  for (int k = 0; k < n; ++k) {
    const Event& e = events_[static_cast<size_t>(k)];
    o.num(e.tick, 8).c(' ').num(e.gap, 6).c(' ').s(word(e.kind));
    if (e.kind != Kind::kEof && e.kind != Kind::kFull && (e.kind != Kind::kClock || e.v.count > 1))
      o.to(kDataColumn);
    switch (e.kind) {
      case Kind::kClock:
        if (e.v.count > 1) o.num(e.v.count);
        break;
      case Kind::kKey: {
        uint8_t bytes[256];
        int nb = 0;
        for (;;) {
          const Event& part = events_[static_cast<size_t>(k)];
          for (int b = 0; b < part.n; ++b) {
            if (nb < static_cast<int>(sizeof bytes)) bytes[nb++] = part.v.b[b];
          }
          // The second test stops at the last published event, in case the rest of a key line has
          // not been added yet.
          if (!part.more || k + 1 >= n) break;
          ++k;
        }
        for (int b = 0; b < nb; ++b) {
          if (b) o.c(' ');
          o.num(bytes[b]);
        }
        // The bytes are the data and the names only a comment after them: 0 72 13 is followed by
        // "# Up Enter".
        key_names(o, bytes, nb);
        break;
      }
      case Kind::kTime: {
        int64_t v;
        // Copied out rather than read through a pointer, because offsets in the store follow the
        // lengths of names and need not be aligned.
        std::memcpy(&v, store_.data() + e.v.at, sizeof v);
        o.num(v);
        break;
      }
      case Kind::kRead: {
        const char* name = reinterpret_cast<const char*>(store_.data() + e.v.at);
        const uint8_t* rest = store_.data() + e.v.at + std::strlen(name) + 1;
        int32_t got;
        std::memcpy(&got, rest, sizeof got);
        o.s(name).c(' ').num(got);
        // An empty or failed read ends with its count, leaving no blank at the end of the line.
        if (got > 0) o.c(' ');
        for (int32_t b = 0; b < got; ++b) o.hex(rest[sizeof got + static_cast<size_t>(b)], 2);
        break;
      }
      case Kind::kWrite: {
        const char* name = reinterpret_cast<const char*>(store_.data() + e.v.at);
        const uint8_t* rest = store_.data() + e.v.at + std::strlen(name) + 1;
        int32_t len;
        uint32_t s;
        std::memcpy(&len, rest, sizeof len);
        std::memcpy(&s, rest + sizeof len, sizeof s);
        o.s(name).c(' ').s(e.n ? "ok" : "failed").c(' ').num(len).c(' ').hex(s, 8);
        break;
      }
      case Kind::kPicture:
        o.s(e.n ? "yes" : "no");
        break;
      case Kind::kRound:
      case Kind::kOver:
        o.hex(e.v.sum, 8);
        break;
      case Kind::kExit:
        o.num(e.n).c(' ').hex(e.v.sum, 8);
        break;
      case Kind::kQuit:
        o.num(e.n).c(' ').num(e.sig).c(' ').hex(e.v.sum, 8);
        break;
      case Kind::kCrash:
        o.num(e.sig);
        break;
      case Kind::kEof:
      case Kind::kFull:
        break;
    }
    o.c('\n');
  }
  // Sends out the last partly filled buffer; false if any write on the way failed.
  return o.finish();
}

}  // namespace platform::replay
