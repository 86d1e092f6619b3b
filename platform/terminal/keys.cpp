#include "platform/terminal/keys.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.hpp"

namespace platform::terminal {

namespace {

constexpr uint8_t kEsc = 27;

// The common forms of key sequences, for what the terminal's description does not name.
// CSI final bytes (after Esc [ and optional "1;mod"):
struct FinalKey {
  uint8_t final;
  Named key;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', Named::kUp},   {'B', Named::kDown}, {'C', Named::kRight},   {'D', Named::kLeft},
    {'H', Named::kHome}, {'F', Named::kEnd},  {'P', Named::kF1},      {'Q', Named::kF2},
    {'R', Named::kF3},   {'S', Named::kF4},   {'Z', Named::kBackTab},
};
// Esc [ n ~ (xterm, VT220; rxvt ends with ^ for Ctrl, $ for Shift, @ for both):
struct TildeKey {
  int n;
  Named key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, Named::kHome}, {2, Named::kInsert}, {3, Named::kDelete}, {4, Named::kEnd},
    {5, Named::kPgUp}, {6, Named::kPgDn},   {7, Named::kHome},   {8, Named::kEnd},
    {11, Named::kF1},  {12, Named::kF2},    {13, Named::kF3},    {14, Named::kF4},
    {15, Named::kF5},  {17, Named::kF6},    {18, Named::kF7},    {19, Named::kF8},
    {20, Named::kF9},  {21, Named::kF10},   {23, Named::kF11},   {24, Named::kF12},
};
// rxvt's Shift-arrows (Esc [ a) and Ctrl-arrows (Esc O a).
constexpr FinalKey kRxvtArrows[] = {
    {'a', Named::kUp}, {'b', Named::kDown}, {'c', Named::kRight}, {'d', Named::kLeft}};
// The keypad in application mode (Esc O and a letter) sends its characters.
struct KeypadChar {
  uint8_t final, ch;
};
constexpr KeypadChar kKeypad[] = {
    {'M', 13},  {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='},
};

// What a sequence at the start of the buffer came to.
struct Decoded {
  int used;       // bytes taken; 0 when the sequence is not complete yet
  int code;       // character code, or -1 for none
  int scan = -1;  // scan code of a key without a character
};

constexpr int kMaxParams = 4;
constexpr int kMaxSequence = 32;

struct Params {
  int v[kMaxParams] = {};
  int count = 0;
};

// Adds a digit to a number read from the terminal. Past every key's number it grows no more:
// a long run of digits stays too large, it never overflows or wraps round to a key.
constexpr int kNumberLimit = 10000;
void add_digit(int& v, uint8_t c) {
  if (v < kNumberLimit) v = v * 10 + (c - '0');
}

Decoded named(int used, Named key, Mod mod) {
  return {used, -1, scan_code(key, mod)};
}
Decoded nothing(int used) {
  return {used, -1};
}

// Esc [ ... : `p` points after the '['.
Decoded csi(const uint8_t* p, int n) {
  if (n == 0) return nothing(0);
  if (p[0] == '[') {  // the Linux console's F1-F5: Esc [ [ A-E
    if (n < 2) return nothing(0);
    if (p[1] >= 'A' && p[1] <= 'E') return named(4, static_cast<Named>(p[1] - 'A'), Mod::kNone);
    return nothing(4);
  }
  bool odd = false;  // private markers or intermediates: a report, not a key
  Params params;
  bool in_number = false;
  for (int i = 0; i < n; ++i) {
    uint8_t c = p[i];
    int used = 2 + i + 1;
    if (i >= kMaxSequence) return nothing(2 + i);
    if (c >= '0' && c <= '9') {
      if (!in_number) {
        if (params.count == kMaxParams)
          odd = true;
        else
          ++params.count;
        in_number = true;
      }
      add_digit(params.v[params.count - 1], c);
    } else if (c == ';' || c == ':') {
      if (!in_number) {
        if (params.count == kMaxParams)
          odd = true;
        else
          ++params.count;
      }
      in_number = false;
    } else if (c >= '<' && c <= '?') {
      odd = true;
    } else if (c >= 0x20 && c <= 0x2F) {
      odd = true;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (odd) return nothing(used);
      Mod mod = params.count >= 2 ? xterm_mod(params.v[1]) : Mod::kNone;
      for (const FinalKey& f : kCsiFinals)
        if (f.final == c) return named(used, f.key, mod);
      for (const FinalKey& f : kRxvtArrows)
        if (f.final == c && params.count == 0) return named(used, f.key, Mod::kShift);
      if (c == '~' || c == '^' || c == '@')  // rxvt's ^ is Ctrl, @ Ctrl and Shift
        for (const TildeKey& t : kTildeKeys)
          if (params.count >= 1 && t.n == params.v[0])
            return named(used, t.key, c == '~' ? mod : Mod::kCtrl);
      return nothing(used);
    } else {
      return nothing(2 + i);  // not part of a sequence: the sequence so far is dropped
    }
  }
  return nothing(0);
}

// rxvt's Shift forms: Esc [ n $. Returns `used` -1 when the bytes are not of that form. A run
// of digits longer than a sequence may be is left to `csi`, which drops it at the same length
// however the bytes came in.
Decoded rxvt_shift(const uint8_t* p, int n) {
  int v = 0, i = 0;
  while (i < n && i < kMaxSequence && p[i] >= '0' && p[i] <= '9') add_digit(v, p[i++]);
  if (i == 0 || i >= n || p[i] != '$') return nothing(-1);
  for (const TildeKey& t : kTildeKeys)
    if (t.n == v) return named(2 + i + 1, t.key, Mod::kShift);
  return nothing(2 + i + 1);
}

// Esc O ... : `p` points after the 'O'.
Decoded ss3(const uint8_t* p, int n) {
  int mod = 1;
  for (int i = 0; i < n; ++i) {
    uint8_t c = p[i];
    int used = 2 + i + 1;
    if (i >= kMaxSequence) return nothing(2 + i);
    if (c >= '0' && c <= '9') {
      mod = (c - '0');  // Esc O 2 P and Esc O 1 ; 2 P both carry the modifier last
      continue;
    }
    if (c == ';') continue;
    if (c < 0x40 || c > 0x7E) return nothing(2 + i);
    for (const FinalKey& f : kCsiFinals)
      if (f.final == c) return named(used, f.key, xterm_mod(mod));
    for (const FinalKey& f : kRxvtArrows)
      if (f.final == c) return named(used, f.key, Mod::kCtrl);
    for (const KeypadChar& k : kKeypad)
      if (k.final == c) return {used, k.ch};
    return nothing(used);
  }
  return nothing(0);
}

// A byte the terminal sends for a key with a character.
void push_byte(uint8_t b, KeyQueue& keys) {
  switch (b) {
    case 0:  // Ctrl-Space: the PC's NUL key
      keys.push_extended(3);
      break;
    case 10:
      keys.push(13);
      break;
    case 127:
      keys.push(8);
      break;
    default:
      keys.push(b);
  }
}

void push(const Decoded& d, KeyQueue& keys) {
  if (d.scan >= 0)
    keys.push_extended(static_cast<uint8_t>(d.scan));
  else if (d.code >= 0)
    keys.push(static_cast<uint8_t>(d.code));
}

}  // namespace

Mod xterm_mod(int param) {
  int bits = param - 1;
  if (bits <= 0) return Mod::kNone;
  if (bits & (2 | 8)) return Mod::kAlt;
  if (bits & 4) return Mod::kCtrl;
  return Mod::kShift;
}

void KeyDecoder::learn(std::string_view bytes, uint8_t scan) {
  if (bytes.size() < 2 || bytes[0] != kEsc || bytes.size() > sizeof learned_[0].bytes) return;
  if (n_learned_ == kMaxLearned) return;
  Learned& l = learned_[n_learned_++];
  std::memcpy(l.bytes, bytes.data(), bytes.size());
  l.len = static_cast<uint8_t>(bytes.size());
  l.scan = scan;
}

void KeyDecoder::feed(const uint8_t* bytes, int n, int64_t now_ms, KeyQueue& keys) {
  expire(now_ms, keys);
  while (n > 0) {
    if (len_ == 0) since_ = now_ms;
    int room = kBuf - len_;
    int part = n < room ? n : room;
    std::memcpy(buf_ + len_, bytes, part);
    len_ += part;
    bytes += part;
    n -= part;
    int before = len_;
    drain(false, keys);
    if (len_ == kBuf) drain(true, keys);  // a sequence longer than any key: give up on it
    if (len_ != before && len_ > 0) since_ = now_ms;
  }
}

void KeyDecoder::expire(int64_t now_ms, KeyQueue& keys) {
  if (len_ && now_ms >= deadline()) drain(true, keys);
}

void KeyDecoder::drain(bool timed_out, KeyQueue& keys) {
  while (len_ > 0) {
    int used = take(timed_out, keys);
    if (used == 0) return;
    std::memmove(buf_, buf_ + used, len_ - used);
    len_ -= used;
  }
}

int KeyDecoder::take(bool timed_out, KeyQueue& keys) {
  uint8_t b = buf_[0];
  if (b == kEsc) return take_escape(timed_out, keys);
  if (b >= 0x80) return take_utf8(timed_out, keys);
  push_byte(b, keys);
  return 1;
}

int KeyDecoder::match_learned(bool timed_out, KeyQueue& keys) const {
  bool prefix = false;
  for (int k = 0; k < n_learned_; ++k) {
    const Learned& l = learned_[k];
    if (len_ >= l.len && std::memcmp(buf_, l.bytes, l.len) == 0) {
      keys.push_extended(l.scan);
      return l.len;
    }
    if (len_ < l.len && std::memcmp(buf_, l.bytes, len_) == 0) prefix = true;
  }
  return prefix && !timed_out ? 0 : -1;
}

int KeyDecoder::take_escape(bool timed_out, KeyQueue& keys) {
  if (len_ == 1) {
    if (!timed_out) return 0;
    keys.push(kEsc);
    return 1;
  }
  if (int used = match_learned(timed_out, keys); used >= 0) return used;
  uint8_t c = buf_[1];
  Decoded d{1, kEsc};
  if (c == '[') {
    d = rxvt_shift(buf_ + 2, len_ - 2);
    if (d.used < 0) d = csi(buf_ + 2, len_ - 2);
  } else if (c == 'O') {
    d = ss3(buf_ + 2, len_ - 2);
  } else if (int scan = alt_scan(c); scan >= 0) {
    d = {2, -1, scan};
  }
  if (d.used == 0) {
    if (!timed_out) return 0;
    // Esc [ or Esc O alone is Alt with that key; anything longer was cut off: dropped.
    d = len_ == 2 ? Decoded{2, -1, alt_scan(c)} : nothing(len_);
  }
  push(d, keys);
  return d.used;
}

int KeyDecoder::take_utf8(bool timed_out, KeyQueue& keys) {
  int need = utf8_length(buf_[0]);
  if (need == 0) return 1;
  if (len_ < need) {
    for (int k = 1; k < len_; ++k)
      if ((buf_[k] & 0xC0) != 0x80) return k;
    return timed_out ? len_ : 0;
  }
  for (int k = 1; k < need; ++k)
    if ((buf_[k] & 0xC0) != 0x80) return k;
  char32_t c = 0;
  const int b = utf8_next(buf_, need, c) ? cp437_from_unicode(c) : -1;
  if (b >= 0) keys.push(static_cast<uint8_t>(b));
  return need;
}

int esc_delay_from(const char* env) {
  constexpr int kDefault = 100;
  if (!env || !*env) return kDefault;
  char* end = nullptr;
  long v = std::strtol(env, &end, 10);
  if (*end || v < 0 || v > 60000) return kDefault;
  return static_cast<int>(v);
}

}  // namespace platform::terminal
