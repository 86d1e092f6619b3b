#include "platform/terminal/glyphs.hpp"

#include "platform/cp437.hpp"

namespace platform::terminal {

namespace {

// ASCII stand-ins, laid out like the code-page chart; 0x20-0x7E stand for themselves.
constexpr char kAsciiLow[33] =
    " oov****#o#mfdd*"   // 0x00
    "><|!PS_|^v><L-^v";  // 0x10
constexpr char kAsciiDel = '^';
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#_##\""  // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0

// Line-drawing stand-ins: double lines become single ones, shades the checkerboard.
struct Acs {
  uint8_t byte;
  char acs;
};
// A byte without an entry here falls back to plain ASCII.
constexpr Acs kAcs[] = {
    {0x04, '`'}, {0x07, '~'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','}, {0x9C, '}'},
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'},
    {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'},
    {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xDB, '0'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'},
    {0xF9, '~'}, {0xFA, '~'},
};

char ascii_for(uint8_t b) {
  if (b < 0x20) return kAsciiLow[b];
  if (b < 0x7F) return static_cast<char>(b);
  if (b == 0x7F) return kAsciiDel;
  return kAsciiHigh[b - 0x80];
}

}  // namespace

Glyph glyph_for(uint8_t b, bool utf8, int width) {
  if (b >= 0x20 && b < 0x7F) return {static_cast<char32_t>(b)};
  if (utf8 && width == 1) return {kCp437[b]};
  for (const Acs& a : kAcs)
    if (a.byte == b) return {static_cast<char32_t>(ascii_for(b)), a.acs};
  return {static_cast<char32_t>(ascii_for(b))};
}

}  // namespace platform::terminal
