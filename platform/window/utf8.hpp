#pragma once
// Reading UTF-8, as console fonts' Unicode tables and typed text carry it.

#include <cstddef>
#include <cstdint>

namespace platform::window {

// Decodes the character at the start of `s` (`n` bytes). Returns the bytes it takes, or 0 when
// they are not a whole, well-formed character (the caller then skips one byte).
inline int utf8_next(const uint8_t* s, size_t n, char32_t& c) {
  if (n == 0) return 0;
  const uint8_t b = s[0];
  int len = b < 0x80             ? 1
            : (b & 0xE0) == 0xC0 ? 2
            : (b & 0xF0) == 0xE0 ? 3
            : (b & 0xF8) == 0xF0 ? 4
                                 : 0;
  if (len == 0 || static_cast<size_t>(len) > n) return 0;
  static constexpr char32_t kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t v = b & kLead[len];
  for (int k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[k] & 0x3F);
  }
  if (v < kLeast[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return len;
}

}  // namespace platform::window
