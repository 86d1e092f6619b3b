#include "platform/replay/lines.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace platform::replay {

namespace {

constexpr std::string_view kWords[] = {"clock", "key",  "eof",  "time", "read",  "write", "picture",
                                       "round", "over", "exit", "quit", "crash", "full"};
constexpr const char* kHeaderKeys[] = {"program", "began",      "seed",  "clock",  "from",
                                       "state",   "difficulty", "field", "levels", "points"};
constexpr size_t kMaxRead = 1 << 16;  // more than any score file the game reads
constexpr size_t kMaxKeys = 256;      // the keyboard buffer's size
// No game makes its calls faster than this: the PC sleeps in a call that finds no key, and the
// busiest loops make a few hundred calls a tick.
constexpr uint64_t kCallsPerTick = 2048;
// The calls a playback may take, for the file's size: ten hours idle at the title whatever the
// size, and far more than any line of a real game holds for each byte of it. A short file
// can make no long work.
constexpr uint64_t kCallsAtLeast = uint64_t{1} << 26;
constexpr uint64_t kCallsPerByte = 4096;
// The lines a recording of this program holds at most: its room, and the header.
constexpr size_t kMostLines = (size_t{1} << 18) + 16;

struct Fault {
  std::string what;
};

// The words of a line, up to its comment, into `out` (whose room is kept from line to line).
// One pass over the bytes: a '#' ends the line wherever it stands, in a word or after one.
void words(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  // Each byte's part: 1 a blank, 2 the comment's start, 0 a byte of a word.
  static constexpr auto kPart = [] {
    std::array<uint8_t, 256> part{};
    part[' '] = part['\t'] = part['\r'] = 1;
    part['#'] = 2;
    return part;
  }();
  const auto part = [](const char* c) { return kPart[static_cast<unsigned char>(*c)]; };
  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    // A line's columns are padded with runs of spaces: eight bytes are looked at a time while
    // they are all spaces, and the first byte that is not one is found from the word's bits.
    if constexpr (std::endian::native == std::endian::little) {
      while (end - p >= 8) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        const uint64_t other = v ^ 0x2020202020202020u;
        if (other) {
          p += std::countr_zero(other) / 8;
          break;
        }
        p += 8;
      }
    }
    while (p < end && part(p) == 1) ++p;
    if (p == end || part(p) == 2) return;
    const char* start = p;
    while (p < end && part(p) == 0) ++p;
    out.emplace_back(start, static_cast<size_t>(p - start));
  }
}

template <class T>
[[gnu::noinline]] T long_number(std::string_view w, T lo, T hi, const char* what);

template <class T>
inline T number(std::string_view w, T lo, T hi, const char* what) {
  // Most numbers are a few digits, read here; the rest (signs, long ones, faults) as the
  // library reads them.
  if (!w.empty() && w.size() <= 9) {
    uint32_t u = 0;
    bool digits = true;
    for (char c : w) {
      digits &= c >= '0' && c <= '9';
      u = u * 10 + static_cast<uint32_t>(c - '0');
    }
    if (digits && u <= static_cast<uint32_t>(std::numeric_limits<T>::max())) {
      const T v = static_cast<T>(u);
      if (v >= lo && v <= hi) return v;
    }
  }
  return long_number(w, lo, hi, what);
}

template <class T>
T long_number(std::string_view w, T lo, T hi, const char* what) {
  T v{};
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || v < lo || v > hi)
    throw Fault{std::string(what) + " '" + shown(w) + "' is not a number from " +
                std::to_string(lo) + " to " + std::to_string(hi)};
  return v;
}

uint32_t hex_sum(std::string_view w) {
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 16);
  if (w.size() != 8 || ec != std::errc() || end != w.data() + w.size())
    throw Fault{"checksum '" + shown(w) + "' is not 8 hexadecimal digits"};
  return v;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An ASCII letter, whatever the locale says of other bytes: a recording reads the same
// everywhere.
bool letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Keeps the line's file name in the recording's data.
void file_name(std::string_view w, Line& l, std::vector<uint8_t>& data) {
  if (w.size() > 64) throw Fault{"file name too long"};
  for (char c : w)
    if (!(letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
      throw Fault{"'" + shown(w) + "' is not a file name without a directory"};
  l.name_at = static_cast<uint32_t>(data.size());
  l.name_size = static_cast<uint8_t>(w.size());
  data.insert(data.end(), w.begin(), w.end());
}

bool yes_no(std::string_view w, const char* yes, const char* no) {
  if (w == yes) return true;
  if (w == no) return false;
  throw Fault{"'" + shown(w) + "' is neither " + yes + " nor " + no};
}

void expect(const std::vector<std::string_view>& w, size_t lo, size_t hi) {
  if (w.size() < lo || w.size() > hi)
    throw Fault{"'" + shown(w[2]) + "' takes " +
                (lo == hi ? std::to_string(lo - 3)
                          : std::to_string(lo - 3) + " to " + std::to_string(hi - 3)) +
                " values, not " + std::to_string(w.size() - 3)};
}

// As ==, without a call for the few bytes of a kind's word.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

void body_line(const std::vector<std::string_view>& w, Line& l, std::vector<uint8_t>& data) {
  if (w.size() < 3)
    throw Fault{"a line of the recording needs a tick, a count of calls and a kind"};
  l.tick = number<int32_t>(w[0], 0, std::numeric_limits<int32_t>::max(), "tick");
  l.gap = number<uint32_t>(w[1], 0, std::numeric_limits<uint32_t>::max(), "count of calls");
  int k = 0;
  while (k < static_cast<int>(std::size(kWords)) && !same(w[2], kWords[k])) ++k;
  if (k == static_cast<int>(std::size(kWords)))
    throw Fault{"'" + shown(w[2]) + "' is not a kind of line this program knows"};
  l.kind = static_cast<Kind>(k);
  switch (l.kind) {
    case Kind::kClock:
      expect(w, 3, 4);
      if (w.size() == 4)
        l.count = number<uint32_t>(w[3], 1, static_cast<uint32_t>(l.tick) + 1, "run of readings");
      break;
    case Kind::kKey:
      expect(w, 4, 3 + kMaxKeys);
      l.bytes_at = static_cast<uint32_t>(data.size());
      l.bytes_size = static_cast<uint32_t>(w.size() - 3);
      for (size_t b = 3; b < w.size(); ++b) data.push_back(number<uint8_t>(w[b], 0, 255, "key"));
      break;
    case Kind::kTime:
      expect(w, 4, 4);
      l.value = number<int64_t>(w[3], 0, std::numeric_limits<int64_t>::max(), "second");
      break;
    case Kind::kRead: {
      expect(w, 5, 6);
      file_name(w[3], l, data);
      l.value = number<int64_t>(w[4], -2, kMaxRead, "length");
      std::string_view hex = w.size() == 6 ? w[5] : std::string_view();
      if (hex.size() != static_cast<size_t>(l.value > 0 ? l.value * 2 : 0))
        throw Fault{"the content read is not " + std::to_string(l.value > 0 ? l.value : 0) +
                    " bytes in hexadecimal"};
      l.bytes_at = static_cast<uint32_t>(data.size());
      l.bytes_size = static_cast<uint32_t>(hex.size() / 2);
      for (size_t b = 0; b < hex.size(); b += 2) {
        int hi = hex_digit(hex[b]), lo = hex_digit(hex[b + 1]);
        if (hi < 0 || lo < 0) throw Fault{"the content read is not hexadecimal"};
        data.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
      break;
    }
    case Kind::kWrite:
      expect(w, 7, 7);
      file_name(w[3], l, data);
      l.value = yes_no(w[4], "ok", "failed");
      l.made = number<int32_t>(w[5], -1, kMaxRead, "length");
      l.sum = hex_sum(w[6]);
      break;
    case Kind::kPicture:
      expect(w, 4, 4);
      l.value = yes_no(w[3], "yes", "no");
      break;
    case Kind::kRound:
    case Kind::kOver:
      expect(w, 4, 4);
      l.sum = hex_sum(w[3]);
      break;
    case Kind::kExit:
      expect(w, 5, 5);
      l.value = number<int>(w[3], 0, 255, "exit status");
      l.sum = hex_sum(w[4]);
      break;
    case Kind::kQuit:
      expect(w, 6, 6);
      l.value = number<int>(w[3], 0, 255, "exit status");
      l.signal = static_cast<int16_t>(number<int>(w[4], 0, 64, "signal"));
      l.sum = hex_sum(w[5]);
      break;
    case Kind::kCrash:
      expect(w, 4, 4);
      l.signal = static_cast<int16_t>(number<int>(w[3], 1, 64, "signal"));
      break;
    case Kind::kEof:
    case Kind::kFull:
      expect(w, 3, 3);
      break;
  }
}

void header_line(const std::vector<std::string_view>& w, Recording& out, int number_) {
  std::string_view key = w[0];
  bool known = false;
  for (const char* k : kHeaderKeys) known |= key == k;
  if (!known) throw Fault{"'" + shown(key) + "' is not a header this program knows"};
  if (out.find(key)) throw Fault{"a second '" + shown(key) + "' line"};
  std::string value;
  for (size_t k = 1; k < w.size(); ++k) {
    if (k > 1) value += ' ';
    value += w[k];
  }
  if (key == "seed") {
    if (w.size() != 2) throw Fault{"the seed is one number"};
    out.seed = number<int64_t>(w[1], 0, std::numeric_limits<int64_t>::max(), "seed");
  } else if (key == "clock") {
    if (w.size() != 2) throw Fault{"the clock is one number"};
    out.clock = number<int32_t>(w[1], 0, std::numeric_limits<int32_t>::max(), "clock");
  } else if (key == "from") {
    if (w.size() != 2) throw Fault{"'from' is title or menu"};
    out.from_menu = yes_no(w[1], "menu", "title");
  }
  out.header.push_back({number_, std::string(key), value});
}

}  // namespace

const char* word(Kind k) {
  return kWords[static_cast<int>(k)].data();
}

bool is_end(Kind k) {
  return k >= Kind::kOver;
}

const Header* Recording::find(std::string_view key) const {
  for (const Header& h : header)
    if (h.key == key) return &h;
  return nullptr;
}

bool read(std::string_view text, Recording& out, std::string& error) {
  out = Recording{};
  int number_ = 0;
  bool in_body = false;
  uint64_t calls = 0;
  int64_t last_clock = -1, last_tick = 0;
  const uint64_t budget = kCallsAtLeast + kCallsPerByte * text.size();
  try {
    size_t at = 0;
    if (text.find('\0') != std::string_view::npos) {
      number_ = 1;
      throw Fault{"not a gorvel replay (a binary file)"};
    }
    // Room for every line at once, as many as the shortest lines ("0 0 eof") would make of the
    // text (a line takes more room read than as text, and room never written costs no memory),
    // but never more than a recording of the program's own can hold, whatever the file says.
    out.lines.reserve(std::min(text.size() / 8 + 1, kMostLines));
    std::vector<std::string_view> w;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      ++number_;
      if (number_ == 1) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with("gorvel replay ") && line != "gorvel replay 1")
          throw Fault{"recorded in format '" + shown(line.substr(14)) +
                      "'; this program reads format 1"};
        if (line != "gorvel replay 1") throw Fault{"not a gorvel replay"};
        continue;
      }
      words(line, w);
      if (w.empty()) continue;
      if (!out.lines.empty() && is_end(out.lines.back().kind))
        throw Fault{"a line after the recording's end"};
      if (!in_body && letter(w[0][0])) {
        header_line(w, out, number_);
        continue;
      }
      if (!in_body && !out.find("from"))
        throw Fault{"the header says nothing of where it starts ('from')"};
      if (!in_body) last_clock = last_tick = out.clock;
      in_body = true;
      Line& l = out.lines.emplace_back();
      body_line(w, l, out.data);
      l.number = number_;
      // The clock never goes back; the game's sums of ticks count on it.
      if (l.kind == Kind::kClock) {
        if (static_cast<int64_t>(l.tick) - (l.count - 1) <= last_clock)
          throw Fault{"a clock reading not after the one before"};
        last_clock = l.tick;
      }
      l.call = calls + l.gap;
      calls = l.last_call();
      last_tick = std::max<int64_t>(last_tick, l.tick);
      if (calls > static_cast<uint64_t>(last_tick - out.clock + 1) * kCallsPerTick)
        throw Fault{"more calls than a game makes in the time the recording has gone on"};
      if (calls > budget) throw Fault{"more calls than a recording of this size holds"};
    }
    if (number_ == 0) {
      number_ = 1;  // the first line is the one missing
      throw Fault{"not a gorvel replay (an empty file)"};
    }
    if (out.lines.empty() || !is_end(out.lines.back().kind)) {
      ++number_;
      throw Fault{"the recording stops without its end (cut short?)"};
    }
  } catch (const Fault& f) {
    error = "line " + std::to_string(number_) + ": " + f.what;
    out = Recording{};
    return false;
  }
  return true;
}

namespace {

// The length of the UTF-8 sequence of one printable character at `s`, or 0.
size_t printable_utf8(std::string_view s) {
  const auto b = [&s](size_t k) { return static_cast<uint8_t>(s[k]); };
  size_t n = b(0) >= 0xf0 && b(0) <= 0xf4 ? 4 : b(0) >= 0xe0 ? 3 : b(0) >= 0xc2 ? 2 : 0;
  if (n == 0 || n > s.size()) return 0;
  uint32_t cp = b(0) & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (b(k) & 0x3f);
  }
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return cp >= 0x80 && cp <= 0x9f ? 0 : n;  // the C1 controls act like escapes on a terminal
}

}  // namespace

std::string shown(std::string_view text, size_t max) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  size_t k = 0;
  while (k < text.size() && k < max) {
    const auto c = static_cast<uint8_t>(text[k]);
    if (c == '\\') {
      out += "\\\\";
      ++k;
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++k;
    } else if (size_t n = c >= 0x80 ? printable_utf8(text.substr(k)) : 0) {
      out.append(text.substr(k, n));
      k += n;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++k;
    }
  }
  if (k < text.size()) out += "...";
  return out;
}

uint32_t sum(const void* data, size_t n, uint32_t h) {
  auto p = static_cast<const uint8_t*>(data);
  for (size_t k = 0; k < n; ++k) {
    h ^= p[k];
    h *= 16777619u;
  }
  return h;
}

uint32_t screen_sum(const Screen& screen) {
  uint32_t h = 2166136261u;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) {
      const Cell& c = screen.at(col, row);
      const uint8_t b[2] = {c.ch, c.attr};
      h = sum(b, 2, h);
    }
  const uint8_t rest[3] = {static_cast<uint8_t>(screen.cursor_x()),
                           static_cast<uint8_t>(screen.cursor_y()), screen.attr()};
  return sum(rest, 3, h);
}

}  // namespace platform::replay
