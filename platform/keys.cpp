#include "platform/keys.hpp"

#include <cstring>

namespace platform {

namespace {

// The PC's scan codes (enhanced keyboard) of each named key: alone or with Shift, Ctrl, Alt.
struct Scans {
  uint8_t none, shift, ctrl, alt;
};
constexpr Scans kScans[] = {
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {71, 71, 119, 151},    // Home
    {72, 72, 141, 152},    // Up
    {73, 73, 132, 153},    // PgUp
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {79, 79, 117, 159},    // End
    {80, 80, 145, 160},    // Down
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
    {15, 15, 148, 165},    // Shift-Tab
};

// Alt with a character key: the scan codes run along the keyboard's rows.
struct AltRow {
  const char* chars;
  uint8_t first_scan;
};
constexpr AltRow kAltRows[] = {
    {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120}, {"-=", 130},
    {"[]", 26},         {";'`", 39},       {"\\", 43},      {",./", 51},
};
struct AltByte {
  uint8_t byte, scan;
};
constexpr AltByte kAltBytes[] = {{8, 14}, {127, 14}, {13, 28}, {10, 28}, {9, 165}};

}  // namespace

int alt_scan(uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (const AltRow& row : kAltRows)
    if (c != 0)
      if (const char* at = std::strchr(row.chars, c)) return row.first_scan + (at - row.chars);
  for (const AltByte& a : kAltBytes)
    if (a.byte == c) return a.scan;
  return -1;
}

uint8_t scan_code(Named key, Mod mod) {
  const Scans& s = kScans[static_cast<int>(key)];
  switch (mod) {
    case Mod::kShift:
      return s.shift;
    case Mod::kCtrl:
      return s.ctrl;
    case Mod::kAlt:
      return s.alt;
    default:
      return s.none;
  }
}

int utf8_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

int utf8_next(const uint8_t* s, size_t n, char32_t& c) {
  const int len = n ? utf8_length(s[0]) : 0;
  if (len == 0 || static_cast<size_t>(len) > n) return 0;
  char32_t v = s[0] & (len == 1 ? 0x7F : 0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (s[k] & 0x3F);
  }
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  c = v;
  return len;
}

}  // namespace platform
