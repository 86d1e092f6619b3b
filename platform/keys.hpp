#pragma once
// The PC's keyboard as every machine reads it: the keys without a character with their scan
// codes, and the UTF-8 that typed text (and a console font's Unicode table) comes in.

#include <cstddef>
#include <cstdint>

namespace platform {

// Keys without a character, and the modifiers that change their scan code.
enum class Named : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kInsert,
  kDelete,
  kBackTab,
};
enum class Mod : uint8_t { kNone, kShift, kCtrl, kAlt };

// The PC's scan code of `key` held with `mod`.
uint8_t scan_code(Named key, Mod mod);

// The PC's scan code of Alt with the character key `c` (a letter of either case, a digit, a
// punctuation key, Backspace, Enter or Tab), or -1 for a key Alt gives no code with.
int alt_scan(uint8_t c);

// The length of the UTF-8 character whose first byte is `lead`, or 0 when none starts so.
int utf8_length(uint8_t lead);

// Decodes the character at the start of `s` (`n` bytes). Returns the bytes it takes, or 0 when
// they are not a whole, well-formed character (the caller then skips one byte).
int utf8_next(const uint8_t* s, size_t n, char32_t& c);

}  // namespace platform
