/*
 * Turns screen cells into strings, glyph by glyph or colour by colour; a range that ends before it
 * starts gives an empty string.
 */
#include "platform/headless/screen_text.hpp"

#include "platform/cp437.hpp"

namespace platform::headless {

std::string text(const Screen& s, int row, int from, int to) {
  std::string out;
  char buf[4];
  for (int c = from; c <= to; ++c) out.append(buf, utf8_encode(kCp437[s.at(c, row).ch], buf));
  return out;
}

std::string colours(const Screen& s, int row, int from, int to) {
  std::string out;
  // The mask drops the background bits: attribute 0x1E gives 'e'.
  for (int c = from; c <= to; ++c) out += "0123456789abcdef"[s.at(c, row).attr & 0x0F];
  return out;
}

std::string rows(const Screen& s, int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) {
    if (r > from) out += '\n';
    out += text(s, r);
  }
  return out;
}

}  // namespace platform::headless
