/*
 * Finds a console font and turns it into one 16-row glyph for each code page 437 byte. find_font
 * tries the paths in order, read_font unpacks a file into memory, parse_psf checks its header and
 * sizes, and take_glyphs copies the glyphs, matching characters through the font's Unicode table
 * where it has one. The caller's Font is written just when those checks have passed, so a refused
 * file leaves it as it was.
 */
#include "platform/window/font.hpp"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/keys.hpp"

namespace platform::window {

const char* const kFontPaths[] = {
    "/usr/share/consolefonts/default8x16.psf.gz",
    "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
    "/usr/lib/kbd/consolefonts/default8x16.psfu.gz",
    nullptr,
};

namespace {

// Larger than any console font: a bad file is not read without end.
constexpr size_t kMaxFontBytes = 4 << 20;

uint32_t le32(const uint8_t* p) {
  // The top byte is widened before its shift: a value of 0x80 or more shifted by 24 would not fit
  // an int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Which glyph shows each character, as a font's Unicode table says.
struct Entry {
  char32_t ch;
  int glyph;
};

// PSF1's table: for each glyph, 16-bit characters up to 0xFFFF; after 0xFFFE come sequences of
// combining characters, which have no code page 437 byte.
bool psf1_table(const uint8_t* p, const uint8_t* end, int glyphs, std::vector<Entry>& out) {
  for (int g = 0; g < glyphs; ++g) {
    bool sequences = false;
    for (;;) {
      // A table that ends before a glyph's terminator makes the whole font refused.
      if (end - p < 2) return false;
      const char32_t u = p[0] | p[1] << 8;
      p += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) sequences = true;
      if (!sequences) out.push_back({u, g});
    }
  }
  return true;
}

// PSF2's table: for each glyph, UTF-8 characters up to 0xFF, sequences after 0xFE.
bool psf2_table(const uint8_t* p, const uint8_t* end, int glyphs, std::vector<Entry>& out) {
  for (int g = 0; g < glyphs; ++g) {
    bool sequences = false;
    for (;;) {
      if (p == end) return false;
      if (*p == 0xFF) {
        ++p;
        break;
      }
      if (*p == 0xFE) {
        sequences = true;
        ++p;
        continue;
      }
      char32_t u = 0;
      const int n = utf8_next(p, static_cast<size_t>(end - p), u);
      // A byte that starts no valid UTF-8 is stepped over alone, so the loop still moves on.
      p += n ? n : 1;
      if (n && !sequences) out.push_back({u, g});
    }
  }
  return true;
}

void take_glyphs(const uint8_t* glyphs, int count, const std::vector<Entry>* table, Font& font) {
  font = Font{};
  for (int b = 0; b < 256; ++b) {
    int g = -1;
    if (!table) {
      g = b < count ? b : -1;
    } else {
      // The first entry for a character wins where several glyphs claim it.
      for (const Entry& e : *table)
        if (e.ch == kCp437[b]) {
          g = e.glyph;
          break;
        }
    }
    if (g < 0) {
      ++font.missing;
      continue;
    }
    std::memcpy(font.glyph[b], glyphs + static_cast<size_t>(g) * Font::kHeight, Font::kHeight);
  }
}

}  // namespace

bool parse_psf(const uint8_t* data, size_t size, Font& font) {
  const uint8_t* end = data + size;
  std::vector<Entry> table;
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    const uint8_t mode = data[2];
    const int height = data[3];
    const int count = mode & 0x01 ? 512 : 256;
    // With 512 glyphs this asks for 4 + 512 * 16 = 8196 bytes, so the table that may follow starts
    // within the data or at its end.
    if (height != Font::kHeight || size < 4 + static_cast<size_t>(count) * height) return false;
    const uint8_t* glyphs = data + 4;
    const bool has_table = mode & 0x06;
    if (has_table && !psf1_table(glyphs + count * height, end, count, table)) return false;
    take_glyphs(glyphs, count, has_table ? &table : nullptr, font);
    return true;
  }
  if (size >= 32 && le32(data) == 0x864AB572) {
    const uint32_t header = le32(data + 8), flags = le32(data + 12), count = le32(data + 16);
    const uint32_t bytes = le32(data + 20), height = le32(data + 24), width = le32(data + 28);
    if (width != Font::kWidth || height != Font::kHeight || bytes != Font::kHeight) return false;
    // The header is compared with the size before the subtraction, which would wrap otherwise, and
    // the count is checked by division, as count * bytes could overflow 32 bits.
    if (header < 32 || header > size || count == 0 || count > (size - header) / bytes) return false;
    const uint8_t* glyphs = data + header;
    const bool has_table = flags & 1;
    if (has_table && !psf2_table(glyphs + count * bytes, end, static_cast<int>(count), table))
      return false;
    take_glyphs(glyphs, static_cast<int>(count), has_table ? &table : nullptr, font);
    return true;
  }
  return false;
}

bool read_font(const char* path, Font& font) {
  // zlib reads a file that is not compressed as it stands.
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t buf[16384];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() <= kMaxFontBytes)
    data.insert(data.end(), buf, buf + n);
  // n is 0 at the end of the file, negative on an error and positive when the size limit stopped
  // the loop; the last two fail. && skips gzclose when n is not 0 and the next line closes the
  // file then, so it is closed once either way.
  const bool ok = n == 0 && gzclose(f) == Z_OK;
  if (n != 0) gzclose(f);
  return ok && parse_psf(data.data(), data.size(), font);
}

bool find_font(const char* const* paths, Font& font, std::string& error) {
  std::string tried;
  for (const char* const* p = paths; *p; ++p) {
    if (read_font(*p, font)) return true;
    tried += tried.empty() ? "" : ", ";
    tried += *p;
  }
  error = "no 8 x 16 console font found (looked for " + tried + ")";
  return false;
}

}  // namespace platform::window
