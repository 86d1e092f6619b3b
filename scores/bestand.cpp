#include "scores/bestand.hpp"

#include <cstring>

namespace game {

namespace {

// The name substitution of the score files: each byte pairs with itself XOR 0xB7, so printable
// names come out as bytes from 0x80 up. The bytes a scrambled name must never hold (0x00 ends the
// name, 0x0A ends a line, 0x0D and 0x1A are DOS text-file marks, 0x20 is the filler) stay
// themselves, and their five partners pair up among themselves instead. Part of the file format:
// it never changes.
constexpr uint8_t kVast[] = {0x00, 0x0A, 0x0D, 0x1A, 0x20};
struct Vervanging {
  uint8_t t[256];
  constexpr Vervanging() : t() {
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b ^ 0xB7);
    for (uint8_t b : kVast) t[b] = b;
    paar(0xB7, 0xBD);  // the partners of 0x00 and 0x0A
    paar(0xBA, 0xAD);  // of 0x0D and 0x1A
    paar(0x97, 0x97);  // of 0x20: left over, so it stays itself
  }
  constexpr void paar(int a, int b) {
    t[a] = static_cast<uint8_t>(b);
    t[b] = static_cast<uint8_t>(a);
  }
};
constexpr Vervanging vervanging;

// A score file as the DOS text-file layer read it: a 0x0D directly before a 0x0A is dropped.
struct Lezer {
  const uint8_t* p;
  int n;
  int pos = 0;
  int getc() {
    if (pos >= n) return -1;
    uint8_t c = p[pos++];
    if (c == 0x0D && pos < n && p[pos] == 0x0A) c = p[pos++];
    return c;
  }
};

// The record writer's side of the same layer: every 0x0A goes out as 0x0D 0x0A.
struct Schrijver {
  uint8_t* p;
  int n = 0;
  void putc(uint8_t c) {
    if (c == 0x0A) p[n++] = 0x0D;
    p[n++] = c;
  }
};

}  // namespace

int16 lees_lijst(const uint8_t* buf, int n, int16 Deler, Naam* lijst) {
  Lezer lees{buf, n};
  int16 nnamen = 0;
  while (nnamen < kPlaatsen) {
    Naam& e = lijst[nnamen];
    int k = 0;
    while (k < kNaamVeld) {
      int c = lees.getc();
      if (c < 0) break;
      e.naam[k++] = static_cast<char>(c);
      if (c == 0x0A) break;
    }
    if (k == 0) break;
    e.naam[k] = 0;
    // A byte missing at the end of the file reads as -1; the value is 16-bit arithmetic.
    int hoog = lees.getc();
    int laag = lees.getc();
    e.punten = static_cast<int16>((hoog * 256 + laag) * Deler);
    if (nnamen > 0 && lijst[nnamen - 1].punten < e.punten) break;
    ++nnamen;
  }
  return nnamen;
}

int schrijf_lijst(const Naam* lijst, int16 nnamen, int16 Deler, uint8_t* buf) {
  Schrijver schrijf{buf};
  for (int16 e = 0; e < nnamen; ++e) {
    const char* s = lijst[e].naam;
    int k = 0;
    for (; k < kNaamVeld && s[k]; ++k) schrijf.putc(static_cast<uint8_t>(s[k]));
    for (; k < kNaamVeld; ++k) schrijf.putc(' ');
    auto waarde = static_cast<uint16_t>(static_cast<int16>(lijst[e].punten / Deler));
    schrijf.putc(static_cast<uint8_t>(waarde >> 8));
    schrijf.putc(static_cast<uint8_t>(waarde & 0xFF));
  }
  return schrijf.n;
}

bool komt_erin(int16 Score, bool bestaat, int16 nnamen, const Naam* lijst) {
  if (!bestaat) return true;
  return Score != 0 && (nnamen < kPlaatsen || Score > lijst[kPlaatsen - 1].punten);
}

namespace {

// The ASCII spelling of code page 437's bytes 0x80 to 0xFF; empty for a byte with none (signs,
// lines, Greek letters).
constexpr const char* kAscii[128] = {
    "C", "u",  "e",  "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",  // 0x80
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "",  "",  "",  "",  "f",  // 0x90
    "a", "i",  "o",  "u", "n", "N", "a", "o", "",  "",  "",  "",  "",  "",  "",  "",   // 0xA0
    "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xB0
    "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xC0
    "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xD0
    "",  "ss", "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xE0
    "",  "",   "",   "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",  "",   // 0xF0
};

}  // namespace

void naam_in_ascii(char* naam) {
  char uit[kNaamVeld] = {};
  int n = 0;
  for (int k = 0; naam[k]; ++k) {
    const auto c = static_cast<uint8_t>(naam[k]);
    char een[2] = {static_cast<char>(c), 0};
    const char* ascii = c >= 0x80 ? kAscii[c - 0x80] : c >= 0x20 && c < 0x7F ? een : "";
    const int len = static_cast<int>(std::strlen(ascii));
    if (n + len > kNaamVeld - 1) break;  // a spelling that does not fit whole is left out
    std::memcpy(uit + n, ascii, static_cast<size_t>(len));
    n += len;
  }
  std::memcpy(naam, uit, kNaamVeld);
}

void codeer_naam(char* naam) {
  for (char* p = naam; *p; ++p) {
    if (*p != ' ') *p = static_cast<char>(vervanging.t[static_cast<uint8_t>(*p)]);
  }
}

}  // namespace game
