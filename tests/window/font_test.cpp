// Console fonts as the window reads them: PSF1 and PSF2, with and without a Unicode table,
// compressed or not, and the system's own font that the window draws with.

#include "platform/window/font.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

using platform::window::Font;

// Glyph g of a made font has every row equal to g + 1, so each glyph can be told apart.
std::vector<uint8_t> glyphs(int count) {
  std::vector<uint8_t> out;
  for (int g = 0; g < count; ++g)
    for (int y = 0; y < 16; ++y) out.push_back(static_cast<uint8_t>(g + 1));
  return out;
}

void append(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

void append16(std::vector<uint8_t>& out, int v) {
  append(out, {v & 0xFF, v >> 8});
}

void append32(std::vector<uint8_t>& out, uint32_t v) {
  append(out, {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
               static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}

// A PSF1 font of 256 glyphs whose table gives glyph 5 to ☺ (with a sequence after it that must
// be passed over), glyph 6 to 'A' and glyph 7 to both ╔ and U+250F, and nothing else.
std::vector<uint8_t> psf1(bool table, int height = 16) {
  std::vector<uint8_t> f;
  append(f, {0x36, 0x04, table ? 0x06 : 0x00, height});
  std::vector<uint8_t> g = glyphs(256);
  if (height != 16) g.resize(256 * static_cast<size_t>(height));
  f.insert(f.end(), g.begin(), g.end());
  if (!table) return f;
  for (int k = 0; k < 256; ++k) {
    if (k == 5) {
      append16(f, 0x263A);
      append16(f, 0xFFFE);
      append16(f, 'A');  // a sequence: not the glyph of 'A'
      append16(f, 0x0301);
    }
    if (k == 6) append16(f, 'A');
    if (k == 7) {
      append16(f, 0x2554);
      append16(f, 0x250F);
    }
    append16(f, 0xFFFF);
  }
  return f;
}

// The same as PSF2, with a header longer than its 32 bytes and a table in UTF-8.
std::vector<uint8_t> psf2(int width = 8) {
  std::vector<uint8_t> f;
  append32(f, 0x864AB572);
  append32(f, 0);    // version
  append32(f, 36);   // header size
  append32(f, 1);    // has a table
  append32(f, 300);  // glyphs
  append32(f, 16);   // bytes a glyph
  append32(f, 16);   // height
  append32(f, width);
  append32(f, 0);  // what a newer header might hold
  std::vector<uint8_t> g = glyphs(300);
  f.insert(f.end(), g.begin(), g.end());
  for (int k = 0; k < 300; ++k) {
    if (k == 5) append(f, {0xE2, 0x98, 0xBA, 0xFE, 'A', 0xCC, 0x81});  // ☺, then a sequence
    if (k == 6) append(f, {'A'});
    if (k == 299) append(f, {0xE2, 0x95, 0x94});  // ╔
    append(f, {0xFF});
  }
  return f;
}

void expect_rows(const Font& font, int byte, int value, const char* what) {
  for (int y = 0; y < 16; ++y) ASSERT_EQ(font.glyph[byte][y], value) << what << ", row " << y;
}

TEST(Font, APsf1TableGivesEachByteTheGlyphOfItsCharacter) {
  const std::vector<uint8_t> f = psf1(true);
  Font font;
  ASSERT_TRUE(platform::window::parse_psf(f.data(), f.size(), font));
  expect_rows(font, 1, 6, "☺ is glyph 5");
  expect_rows(font, 'A', 7, "'A' is glyph 6, not the sequence of glyph 5");
  expect_rows(font, 0xC9, 8, "╔ is glyph 7");
  expect_rows(font, 'B', 0, "a character the table lacks is blank");
  EXPECT_EQ(font.missing, 253);
}

TEST(Font, APsf2TableInUtf8WithALongerHeader) {
  const std::vector<uint8_t> f = psf2();
  Font font;
  ASSERT_TRUE(platform::window::parse_psf(f.data(), f.size(), font));
  expect_rows(font, 1, 6, "☺");
  expect_rows(font, 'A', 7, "'A'");
  expect_rows(font, 0xC9, 300 & 0xFF, "╔ is the last glyph");
  EXPECT_EQ(font.missing, 253);
}

TEST(Font, WithoutATableTheFontIsInThePcsOrder) {
  const std::vector<uint8_t> f = psf1(false);
  Font font;
  ASSERT_TRUE(platform::window::parse_psf(f.data(), f.size(), font));
  expect_rows(font, 0, 1, "byte 0");
  expect_rows(font, 0xC9, 0xCA, "byte 0xC9");
  EXPECT_EQ(font.missing, 0);
}

TEST(Font, WhatIsNoEightBySixteenFontIsRefused) {
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_glyphs = psf1(false);
  short_glyphs.resize(short_glyphs.size() - 1);
  std::vector<uint8_t> short_table = psf1(true);
  short_table.resize(short_table.size() - 3);
  std::vector<uint8_t> short_psf2 = psf2();
  short_psf2.resize(36 + 299 * 16);
  const std::vector<Bad> bad = {
      {"8 x 14 glyphs", psf1(false, 14)},
      {"9 pixels wide", psf2(9)},
      {"glyphs cut short", short_glyphs},
      {"a table cut short", short_table},
      {"a PSF2 font cut short", short_psf2},
      {"no font at all", {'h', 'e', 'l', 'l', 'o'}},
      {"nothing", {}},
  };
  for (const Bad& b : bad) {
    Font font;
    EXPECT_FALSE(platform::window::parse_psf(b.bytes.data(), b.bytes.size(), font)) << b.name;
  }
}

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path.empty()); }
  std::string write(const char* name, const std::vector<uint8_t>& bytes, bool gzip) {
    std::string path = dir_.path + "/" + name;
    if (gzip) {
      gzFile f = gzopen(path.c_str(), "wb");
      gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
      gzclose(f);
    } else {
      FILE* f = std::fopen(path.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  test::TempDir dir_{"gorvel-font"};
};

TEST_F(FontFiles, CompressedOrNotTheSameFont) {
  const std::string packed = write("a.psf.gz", psf1(true), true);
  const std::string plain = write("a.psf", psf1(true), false);
  Font a, b;
  ASSERT_TRUE(platform::window::read_font(packed.c_str(), a));
  ASSERT_TRUE(platform::window::read_font(plain.c_str(), b));
  for (int ch = 0; ch < 256; ++ch)
    for (int y = 0; y < 16; ++y) ASSERT_EQ(a.glyph[ch][y], b.glyph[ch][y]);
  expect_rows(a, 1, 6, "☺");
}

TEST_F(FontFiles, TheFirstFontThatReadsIsTaken) {
  const std::string junk = write("junk.psf.gz", {'n', 'o'}, true);
  const std::string good = write("good.psf.gz", psf2(), true);
  const std::string missing = dir_.path + "/none.psf.gz";
  const char* paths[] = {missing.c_str(), junk.c_str(), good.c_str(), nullptr};
  Font font;
  std::string error;
  ASSERT_TRUE(platform::window::find_font(paths, font, error));
  expect_rows(font, 0xC9, 300 & 0xFF, "the PSF2 font's ╔");
}

TEST_F(FontFiles, NoFontSaysWhereItLookedInOneLine) {
  const std::string a = dir_.path + "/a.psf.gz", b = dir_.path + "/b.psfu.gz";
  const char* paths[] = {a.c_str(), b.c_str(), nullptr};
  Font font;
  std::string error;
  ASSERT_FALSE(platform::window::find_font(paths, font, error));
  EXPECT_EQ(error, "no 8 x 16 console font found (looked for " + a + ", " + b + ")");
}

// The font the window draws with, from the system (scripts/install-deps installs console-data).
TEST(Font, TheSystemFontHasEveryByteOfTheCodePage) {
  Font font;
  std::string error;
  ASSERT_TRUE(platform::window::find_font(platform::window::kFontPaths, font, error))
      << error << ": install console-data";
  EXPECT_EQ(font.missing, 0);
  expect_rows(font, 0xDB, 0xFF, "█ is solid");
  expect_rows(font, ' ', 0x00, "the blank");
  int lit = 0;
  for (int y = 0; y < 16; ++y) lit += font.glyph['A'][y] != 0 && font.glyph[1][y] != 0;
  EXPECT_GT(lit, 5) << "'A' and ☺ are drawn";
  bool reaches_the_edge = false;
  for (int y = 0; y < 16; ++y) reaches_the_edge |= font.glyph[0xCD][y] & 1;
  EXPECT_TRUE(reaches_the_edge) << "═ runs to its cell's eighth column, for the ninth to join";
}

}  // namespace
